#pragma once
// One stream of a road, played on its own thread through two sessions: the
// client's (the pipelines) and the media agent's (everything else). The backup
// takes a reserved stream, writes its archive files chunk by chunk (a new
// chunk id, the chunk's volume, its close and commit asking for the next id)
// and finalises each, then releases the stream; the restore asks for the
// data path and finds every committed chunk again, by offset and walking
// from chunk to chunk with its media. On an encrypted copy each archive
// file's data key is fetched for the backup and again for the restore, and
// the two must be the same key.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/crypto/ZkcBucket.h"
#include "programs/road/RoadCatalog.h"
#include "programs/road/RoadProgress.h"
#include "programs/road/RoadRequests.h"

namespace road {

struct StreamShape {
    Target target;
    int archiveFiles = 0;
    int chunks = 0;  // per archive file
    int64_t chunkBytes = 0;
    std::string mediaAgentPassword;  // in clear, to open the data keys sent under it
    // Told each reply the catalogue must keep from then on, as it arrives
    // (called from the streams' threads): "file <id>" created, "chunk <id>
    // <file id> <chunk number>" committed, "final <file id>" finalised.
    std::function<void(const std::string& line)> journal;
};

struct WrittenFile {
    uint64_t archFileId = 0;
    std::vector<int64_t> chunks;  // in order of their offsets
    ZkcBucket backupKey;          // encrypted copies only
};

class RoadStream {
public:
    // Counts the chunks it commits and those its restore finds again in tally.
    RoadStream(const StreamShape& shape, const Jobs& jobs, Tally& tally)
        : m_shape(shape), m_jobs(jobs), m_tally(tally) {}

    // Each: "" when every reply succeeded, else what failed (the request's name first).
    std::string backup();
    std::string restore();

    const std::vector<WrittenFile>& files() const { return m_files; }
    uint64_t keysMatched() const { return m_keysMatched; }
    Stats stats() const;

private:
    std::string writeFile(uint64_t rcid, const StreamSlot& slot);
    std::string writeChunks(WrittenFile& file, const StreamSlot& slot);
    std::string backupKey(uint64_t archFileId, ZkcBucket& key);
    std::string restoreKey(uint64_t archFileId, ZkcBucket& key);
    std::string opened(const Kind& kind, const std::string& text, ZkcBucket& key) const;
    std::string restoreFile(const WrittenFile& file);
    void note(const std::string& line) const;

    StreamShape m_shape;
    const Jobs& m_jobs;
    Tally& m_tally;
    RoadSession m_client{kClientName};
    RoadSession m_mediaAgent{kMediaAgentName};
    std::vector<WrittenFile> m_files;
    uint64_t m_keysMatched = 0;
};

}  // namespace road
