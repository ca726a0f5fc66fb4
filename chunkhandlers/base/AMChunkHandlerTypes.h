#pragma once
// Value records that the chunk handlers and the job-side controller exchange:
// a stream reader with its source and destination reservations, the chunks
// (or, for dedup-database recovery, the volumes) handed to it, and the archive
// files each chunk holds. All are plain values: copies are deep.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Placement of an archive file's data on one copy.
struct AMArchFileOffset {
    static constexpr int kDedupCopy = 0x1;       // the copy's dedupe flags have 0x40000
    static constexpr int kMultiplexedCopy = 0x2;  // the copy multiplexes (maximum above 0)

    int copyId;
    int flags;
    int encType;
    int encKeyLen;
    int64_t physicalOffset;
    int64_t logicalOffset;

    AMArchFileOffset() { clear(); }
    void clear();
};

// One archive file within a chunk.
struct AMArchFileInfo {
    static constexpr int kSourceKeyTyped = 0x1;  // extraFlags: the source key type is above 0

    int archFileId;
    int backupJobId;
    int backupStartTime;
    int backupEndTime;
    int appId;
    int appType;
    int clientId;
    int fullCycleNum;
    int lastChunkNumber;
    int chunkNumber;
    int64_t physicalOffset;
    int64_t logicalOffset;
    int64_t physicalSize;
    int64_t logicalSize;
    int archFileCopyFlags;
    int extraFlags;
    int spareInt;
    std::map<int, AMArchFileOffset> offsets;  // by copy id

    AMArchFileInfo() { clear(); }
    AMArchFileInfo(const AMArchFileInfo&) = default;
    AMArchFileInfo& operator=(const AMArchFileInfo&) = default;
    ~AMArchFileInfo() { clear(); }
    void clear();
};

// One chunk handed to a replication, verification or synthetic-full reader.
struct AMVolumeChunkInfo {
    int64_t archChunkId;
    int quadrelId;
    int volumeId;
    int fileMarkerNo;
    int chunkCreateTime;
    int chunkVersion;
    int64_t chunkPhysicalSize;
    int64_t chunkLogicalSize;
    std::string chunkHwEncKey;  // converted for the source media agent; empty when the chunk has none
    int flags;
    std::map<uint32_t, AMArchFileInfo> archFiles;  // by archive file id

    AMVolumeChunkInfo() { clear(); }
    AMVolumeChunkInfo(const AMVolumeChunkInfo&) = default;
    AMVolumeChunkInfo& operator=(const AMVolumeChunkInfo&) = default;
    ~AMVolumeChunkInfo() { clear(); }
    void clear();
};

// One chunk of a volume handed to a dedup-database recovery reader.
struct AMChunkInfo {
    int64_t chunkId;
    int chunkQuadrelId;
    int64_t physicalSize;
    int64_t logicalSize;
    int64_t applicationSize;

    AMChunkInfo() { clear(); }
    void clear();
};

// One volume handed to a dedup-database recovery reader.
struct AMVolumeInfo {
    int volumeId;
    int64_t minChunkId;
    int64_t maxChunkId;
    int64_t curChunkId;
    int chunkQuadrelId;
    int mountPathId;
    int cacheMountPathId;
    int spareInt;
    int volBlockSize;
    std::map<uint64_t, AMChunkInfo> chunks;  // by chunk id

    AMVolumeInfo() { clear(); }
    AMVolumeInfo(const AMVolumeInfo&) = default;
    AMVolumeInfo& operator=(const AMVolumeInfo&) = default;
    ~AMVolumeInfo() { clear(); }
    void clear();
};

// One side of a reader, the source copy or one destination copy, with the
// stream reserved on it.
struct AMCopyReservationInfo {
    static constexpr int kNASDrivePool = 3;  // drivePoolType of a network-attached storage pool

    int copyId;
    std::string copyName;
    int copyFlags;
    int dedupeFlags;
    int streamNum;
    int mediaAgentId;
    std::string mediaAgentName;
    int drivePoolId;
    int drivePoolType;
    int spareInt;
    int mediaGroupId;
    int reservationId;
    int rcId;
    int srcRCId;  // on a destination of a replication or synthetic-full reader: the paired source stream
    int encType;
    int encKeyLen;
    int maxMultiplex;

    AMCopyReservationInfo() { clear(); }
    bool initialized() const { return copyId > 0; }
    void clear();
};

// One stream reader.
struct AMStreamReaderInfo {
    // Chunks by (archive file id or 0, chunk id); volumes by (volume id, lowest chunk id).
    using ChunkKey = std::pair<uint64_t, uint64_t>;
    using VolumeKey = std::pair<uint32_t, uint64_t>;

    int jobId = 0;
    int opType = 0;  // 37 replication, 12 verification, 7 synthetic full, 26 dedup-database recovery
    int quadrelId = 0;
    int spareInt = 0;
    int streamReaderId = 0;
    int storagePolicyId = 0;
    std::string storagePolicyName;
    int currentSegmentId = 0;
    int status = 0;
    AMCopyReservationInfo srcCopy;
    std::map<int, AMCopyReservationInfo> destCopies;  // by destination copy id
    std::map<ChunkKey, AMVolumeChunkInfo> chunks;
    std::map<VolumeKey, AMVolumeInfo> volumes;
    int spareNumber = 0;
    std::string spareText;

    AMStreamReaderInfo() = default;
    AMStreamReaderInfo(const AMStreamReaderInfo&) = default;
    AMStreamReaderInfo& operator=(const AMStreamReaderInfo&) = default;
    ~AMStreamReaderInfo() { clear(); }

    bool initialized() const { return streamReaderId > 0; }
    // Forgets the reader, its reservations and chunks; keeps the policy, the
    // operation type, the volumes and the spare values.
    void clear();
    // The source stream's media agent; 0 for a record that describes no reader.
    int getSourceMAId() const { return initialized() ? srcCopy.mediaAgentId : 0; }
    bool isDestinationDrivePoolTypeNAS() const;
};
