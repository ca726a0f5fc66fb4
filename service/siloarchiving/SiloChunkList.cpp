// The chunks that a silo copy archives, grouped by mount path and volume, in
// two versions that differ in the chunk entry. The procedure's first row
// carries the counts; the reply's entries lie in one block sized from them.
// Rows that do not match the counts (a negative count, more rows or fewer)
// answer status 2 without entries: nothing is written outside the block, and
// no entry goes out without its volumes or chunks.
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Db/Proc/archGetSiloChunksByCopy.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "service/siloarchiving/SiloMsgs.h"
#include "service/siloarchiving/SiloPeer.h"

namespace {

using Row = ArchGetSiloChunksByCopy_t;

// The two versions: the log tag, the status of an empty listing and how a
// chunk entry is filled.
template <class Chunk>
struct Version;
template <>
struct Version<int64_t> {
    static constexpr const char* kTag = "AMHX::listSiloChunk80";
    static constexpr int kEmptyStatus = amhx::kStatusFailed;
    static void fill(int64_t& entry, const Row& row) { entry = row.o_ChunkId; }
};
template <>
struct Version<SiloChunkMsg_t> {
    static constexpr const char* kTag = "AMHX::listSiloChunk";
    static constexpr int kEmptyStatus = amhx::kStatusSuccess;
    static void fill(SiloChunkMsg_t& entry, const Row& row) {
        entry.chunkId = row.o_ChunkId;
        entry.chunkToSiloFlags = row.o_ChunkToSiloFlags;
    }
};

struct Counts {
    int mountPaths = 0, volumes = 0, chunks = 0;
    bool operator==(const Counts&) const = default;
};

// The procedure returns the mount paths negated; the chunks are taken as a
// 32-bit count. A count that comes out negative matches no rows.
Counts countsOf(const Row& row) {
    return {static_cast<int>(-static_cast<int64_t>(row.o_MountPathId)), row.o_VolumeId,
            amhx::bits32(row.o_ChunkId)};
}

// One block for every entry of the reply, zeroed: the mount paths, then the
// volumes, then the chunks. The mount-path texts are copies that it owns.
template <class Chunk>
class SiloChunkBlock {
public:
    using MountPath = SiloMountPathMsg<Chunk>;
    using Volume = SiloVolumeMsg<Chunk>;

    static size_t bytesFor(const Counts& c) {
        return c.mountPaths * sizeof(MountPath) + c.volumes * sizeof(Volume) + c.chunks * sizeof(Chunk);
    }

    // False when the block cannot be had.
    bool allocate(const Counts& capacity) {
        m_bytes.reset(new (std::nothrow) std::byte[bytesFor(capacity)]());
        if (!m_bytes) return false;
        m_capacity = capacity;
        m_paths = reinterpret_cast<MountPath*>(m_bytes.get());
        m_volumes = reinterpret_cast<Volume*>(m_paths + capacity.mountPaths);
        m_chunks = reinterpret_cast<Chunk*>(m_volumes + capacity.volumes);
        std::uninitialized_value_construct_n(m_paths, capacity.mountPaths);
        std::uninitialized_value_construct_n(m_volumes, capacity.volumes);
        std::uninitialized_value_construct_n(m_chunks, capacity.chunks);
        m_texts.reserve(3 * static_cast<size_t>(capacity.mountPaths));
        return true;
    }

    // Files one chunk row: false when the row needs an entry beyond the block.
    bool add(const Row& row) {
        const bool newPath = m_used.mountPaths == 0 || currentPath().mountPathId != row.o_MountPathId;
        const bool newVolume = newPath || currentVolume().volumeId != row.o_VolumeId;
        if (m_used.chunks == m_capacity.chunks || (newVolume && m_used.volumes == m_capacity.volumes) ||
            (newPath && m_used.mountPaths == m_capacity.mountPaths))
            return false;
        Chunk& chunk = m_chunks[m_used.chunks++];
        Version<Chunk>::fill(chunk, row);
        if (newVolume) startVolume(row, chunk);
        ++currentVolume().numOfChunks;
        if (newPath) startPath(row);
        if (newVolume) ++currentPath().numOfVolumes;
        return true;
    }

    // Every counted entry was filled.
    bool complete() const { return m_used == m_capacity; }
    MountPath* mountPaths() { return m_paths; }

private:
    MountPath& currentPath() { return m_paths[m_used.mountPaths - 1]; }
    Volume& currentVolume() { return m_volumes[m_used.volumes - 1]; }

    void startVolume(const Row& row, Chunk& first) {
        Volume& volume = m_volumes[m_used.volumes++];
        volume.chunks = &first;
        volume.volumeId = row.o_VolumeId;
        volume.SIDBStoreId = row.o_SIDBStoreId;
    }

    void startPath(const Row& row) {
        MountPath& path = m_paths[m_used.mountPaths++];
        path.volumes = &currentVolume();
        path.mountPathId = row.o_MountPathId;
        path.mountPathName = copy(row.o_MountPathName);
        path.userName = copy(row.o_UserName);
        path.password = copy(row.o_UserPassword);
    }

    char* copy(const char* text) { return m_texts.emplace_back(text).data(); }

    std::unique_ptr<std::byte[]> m_bytes;
    Counts m_capacity, m_used;
    MountPath* m_paths = nullptr;
    Volume* m_volumes = nullptr;
    Chunk* m_chunks = nullptr;
    std::vector<std::string> m_texts;  // reserved up front: the entries point into them
};

// The media agent named by the request: 0 when none is named, else its id by
// name or, failing that, by host name. 0 or the second look-up's result.
int hostClientIdOf(const char* name, unsigned long& clientId) {
    clientId = 0;
    if (!name) return 0;
    if (ZKClient(std::string(name), false).getClientId(clientId) == 0) return 0;
    return ZKClient(std::string(name), true).getClientId(clientId);
}

template <class Chunk>
class SiloChunkListing {
public:
    SiloChunkListing(ArchiveManagerHX& hx, const SiloChunkListFields& req) : m_hx(hx), m_req(req) {}

    // Answers the request: 0 after a listing, else the reply's status.
    int serve() {
        const int status = list();
        m_reply.status = status;
        if (status != amhx::kStatusSuccess) {
            m_reply.numOfMountPaths = 0;
            m_reply.mountPaths = nullptr;
        }
        if (const int sent = m_hx.sendRequestReply(&m_reply, sizeof(m_reply)); sent != 1)
            log("Error sending response: [%d]", sent);
        return m_empty ? amhx::kStatusFailed : status;
    }

private:
    template <class... Args>
    void log(const char* format, Args... args) {
        m_hx.log().DebugJob(Version<Chunk>::kTag, static_cast<long long>(m_req.jobId), format, args...);
    }

    unsigned long copyIdForLog() const { return static_cast<unsigned long>(m_req.copyId); }

    int list() {
        const auto copyId = amhx::column32(m_req.copyId);
        if (m_req.copyId == 0 || !copyId) {
            log("Invalid copyId [%lu]", copyIdForLog());
            return amhx::kStatusBadCopy;
        }
        if (amhx::siloarchiving::peerServesSiloCopy(m_hx, Version<Chunk>::kTag, static_cast<long long>(m_req.jobId),
                                                    *copyId) != ArchiveManagerHX::PeerAccess::Allowed)
            return amhx::kStatusFailed;
        unsigned long hostClientId = 0;
        if (const int rc = hostClientIdOf(m_req.hostClient, hostClientId); rc != 0) {
            log("getClientId returns error [%d] for hostClient [%s]", rc, m_req.hostClient);
            return amhx::kStatusFailed;
        }
        ArchGetSiloChunksByCopy proc(nullptr);
        proc.setIsolationType(amhx::kIsolationNoTran);
        proc.setValues(*copyId, static_cast<int>(hostClientId), 0);
        return fetch(proc, hostClientId);
    }

    int fetch(ArchGetSiloChunksByCopy& proc, unsigned long hostClientId) {
        int state = 0;
        int rc = getNextRow(proc, &state, -1, 0);
        if (rc != zk::db::DB_OK) return fetchFailed(proc, rc);
        const Counts counts = countsOf(*proc.getDataPtr());
        logCounts(counts, hostClientId);
        if (counts == Counts{}) {
            m_empty = true;
            return Version<Chunk>::kEmptyStatus;
        }
        if (counts.mountPaths < 0 || counts.volumes < 0 || counts.chunks < 0) return mismatch();
        if (!m_block.allocate(counts)) {
            log("Unable to allocate memory [%lld byte].", static_cast<long long>(SiloChunkBlock<Chunk>::bytesFor(counts)));
            return amhx::kStatusOutOfMemory;
        }
        m_reply.numOfMountPaths = static_cast<uint32_t>(counts.mountPaths);
        m_reply.mountPaths = m_block.mountPaths();
        while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
            if (!m_block.add(*proc.getDataPtr())) return mismatch();
            if (!m_deploymentTaken) takeDeployment(*proc.getDataPtr());
        }
        if (rc != zk::db::DB_NO_DATA) return fetchFailed(proc, rc);
        return m_block.complete() ? amhx::kStatusSuccess : mismatch();
    }

    void logCounts(const Counts& counts, unsigned long hostClientId) {
        const char* format = counts == Counts{}
                                 ? "Got numOfMountPaths [%d] numOfVolumes [%d] numOfChunks [%d] for copyId [%lu] "
                                   "hostClientId [%lu]. Return immediately."
                                 : "Got numOfMountPaths [%d] numOfVolumes [%d] numOfChunks [%d] for copyId [%lu] "
                                   "hostClientId [%lu].";
        log(format, counts.mountPaths, counts.volumes, counts.chunks, copyIdForLog(), hostClientId);
    }

    void takeDeployment(const Row& first) {
        m_reply.quadrelNumber = first.o_QuadrelNumber;
        m_deploymentTaken = true;
        m_guid = first.o_qdGUID;
        m_reply.qdGUID = m_guid.c_str();
    }

    int fetchFailed(ArchGetSiloChunksByCopy& proc, int rc) {
        log("copyId [%lu]: %s", copyIdForLog(), proc.getErrorStr(rc));
        return resetDeployment(amhx::kStatusFailed);
    }

    int mismatch() {
        log("copyId [%lu]: the chunk rows do not match the counts of the first row.", copyIdForLog());
        return resetDeployment(amhx::kStatusFailed);
    }

    int resetDeployment(int status) {
        m_reply.quadrelNumber = 0;
        m_reply.qdGUID = "";
        return status;
    }

    ArchiveManagerHX& m_hx;
    const SiloChunkListFields& m_req;
    ZKA_ListSiloChunkResp<Chunk> m_reply;
    SiloChunkBlock<Chunk> m_block;
    std::string m_guid;  // from the first chunk row
    bool m_deploymentTaken = false;
    bool m_empty = false;
};

}  // namespace

int ArchiveManagerHX::listSiloChunk80(ZKA_ListSiloChunk80Req_t* req) {
    return SiloChunkListing<int64_t>(*this, *req).serve();
}

int ArchiveManagerHX::listSiloChunk(ZKA_ListSiloChunkReq_t* req) {
    return SiloChunkListing<SiloChunkMsg_t>(*this, *req).serve();
}
