#pragma once
// The records of the chunk and volume queries that other server components
// call in-process. The caller builds the result records empty; the queries
// only append to them.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "frame/records/ListQueryArgs.h"

class DBtran;

// One chunk piece of a job: the chunk, where it lies, and the archive file's
// part in it.
struct ArchChunkListEl_t {
    int32_t archGroupId = 0;
    int32_t archCopyId = 0;
    int32_t streamNum = 0;
    int32_t mediaGroupId = 0;
    int32_t mediaId = 0;
    int32_t volumeId = 0;
    int64_t archChunkId = 0;
    int32_t fileMarkerNo = 0;
    int32_t version = 0;
    int64_t chunkPhysicalSize = 0;
    int64_t chunkLogicalSize = 0;
    int64_t jobId = 0;
    int32_t quadrelId = 0;
    int32_t appId = 0;
    int32_t appType = 0;
    int32_t dataType = 0;
    int32_t archFileId = 0;
    int32_t chunkNumber = 0;
    int64_t physicalOffset = 0;
    int64_t logicalOffset = 0;
    int64_t physicalSize = 0;
    int64_t logicalSize = 0;
};

// Ascending by (chunk, archive file) when each job's rows come so.
struct GetChunkListByJobRet_t {
    std::list<ArchChunkListEl_t> chunks;
};

struct GetVolumesByJobIdArgs_t {
    int64_t jobId = 0;
    int64_t copyId = 0;      // 0: every copy
    int64_t quadrelId = 0;   // the job's deployment; 0: the local one
    bool validOnly = false;  // volumes of valid archive file copies only
    DBtran* tran = nullptr;
};

struct GetVolumesByAuxCopyJobIdArgs_t {
    int64_t auxCopyJobId = 0;
    int64_t copyId = 0;      // 0: every copy
    bool validOnly = false;  // volumes of valid archive file copies only
    DBtran* tran = nullptr;
};

// One volume of a copy, with its medium.
struct VolumeCopyEl_t {
    int64_t copyId = 0;
    int64_t volumeId = 0;
    int64_t volumeFlags = 0;
    int64_t mediaId = 0;
    std::string uniqueId;
    std::string barCode;
    int64_t mediaTypeId = 0;
    int64_t mediaFlags = 0;
};

struct GetVolumesByJobIdRet_t {
    std::vector<VolumeCopyEl_t> volumes;
};

struct GetNumChunksOnMidArgs_t {
    uint64_t volumeId = 0;
    DBtran* tran = nullptr;
};

struct GetNumChunksOnMidRet_t {
    int64_t numChunks = 0;
};

struct GetMaxFileMarkerArgs_t {
    uint64_t volumeId = 0;
};

struct GetMaxFileMarkerRet_t {
    int64_t chunkId = 0;
    int64_t quadrelId = 0;
    int64_t fileMarkerNo = 0;
    int64_t createTime = 0;
};
