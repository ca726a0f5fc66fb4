/*
 * Plays one stream's backup and restore as a chain of requests, each checked before the next is
 * sent; the first bad reply ends the phase with a text naming the request. The backup records each
 * finalised file in m_files with its chunk ids and, on an encrypted copy, its opened key. The
 * restore compares the replies with that list, so it must run after the backup on the same object.
 * Pointers in a reply are valid only inside the read callback, so strings are copied there.
 */
#include "programs/road/RoadStream.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "keys/datakeys/AfileEncKey.h"
#include "platform/base/LocalDeployment.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "service/archfilecopies/ArchFileCopyMsgs.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"
#include "service/datapath/PipelineInfoMsgs.h"
#include "service/datapath/StreamMsgs.h"
#include "service/keyrequests/DataKeyMsgs.h"
#include "service/restorelookups/ChunkLookupMsgs.h"

namespace road {
namespace {

// A stream released early is free again, and the pipeline may hand it to a
// thread of the run that has not started yet: two threads then write on one
// stream, so an archive file's name counts the run's files, not its streams.
std::atomic<uint64_t> g_filesNamed{0};

constexpr uint64_t kNoChunk = 3;  // the status of a look-up past the last chunk

// Covers a missing reply, a failure status, and a status of 0 whose content was wrong, which the
// detail explains. For kFinalize with status 7 it gives "finalisation (0x0D000009): status 7".
std::string failed(const Kind& kind, bool replied, int64_t status, const std::string& detail = "") {
    char text[160];
    if (!replied)
        std::snprintf(text, sizeof text, "%s (0x%08" PRIX64 "): no reply", kind.name, kind.code);
    else
        std::snprintf(text, sizeof text, "%s (0x%08" PRIX64 "): status %" PRId64, kind.name, kind.code, status);
    return detail.empty() ? text : std::string(text) + ", " + detail;
}

ZKA_GetPipelineInfo110Req_t pipelineRequest(const Target& target, uint64_t jobId, uint64_t jobType) {
    ZKA_GetPipelineInfo110Req_t r;
    r.quadrelId = static_cast<uint32_t>(kLocalDeployment);
    r.archGroupId = target.policy;
    r.jobId = jobId;
    r.jobType = jobType;
    r.appId = target.app;
    r.appType = kAppType;
    r.dataType = 1;
    r.backupLevel = 1;
    r.clientName = kClientName;
    return r;
}

}  // namespace

// Sums both sessions by kind name. Their maps are not locked, so call this only once the stream's
// thread has ended.
Stats RoadStream::stats() const {
    Stats all = m_client.stats();
    addStats(all, m_mediaAgent.stats());
    return all;
}

std::string RoadStream::backup() {
    ZKA_GetPipelineInfo110Req_t request = pipelineRequest(m_shape.target, m_jobs.backupJob, 4);
    request.clientToken = kClientToken;
    bool ok = false;
    const auto pipe = m_client.ask<ZKA_GetPipelineInfo110Resp_t>(kPipeline, request, ok);
    if (!ok || pipe.status != 0) return failed(kPipeline, ok, static_cast<int64_t>(pipe.status));
    // The service picks the stream, so its RCID is looked up among those reserved for the job; the
    // slot supplies the volume and media group for later requests. The pointer leads into the
    // shared job list, which must not change while streams run.
    const StreamSlot* slot = nullptr;
    for (const StreamSlot& s : m_jobs.streams)
        if (s.rcid == pipe.RCID) slot = &s;
    if (!slot || pipe.copyId != m_shape.target.copy)
        return failed(kPipeline, true, 0, "a stream that was not reserved for the job");

    for (int f = 0; f < m_shape.archiveFiles; ++f)
        if (std::string failure = writeFile(pipe.RCID, *slot); !failure.empty()) return failure;

    // Sent as two plain 64-bit words; ask takes the array by reference, so sizeof counts all 16
    // bytes. The release comes after the last file is finalised, because from then on another
    // thread may be given the stream.
    uint64_t release[2] = {m_jobs.backupJob, slot->mediaGroupId};
    const auto released = m_mediaAgent.ask<ZKA_ReleaseStreamResp_t>(kReleaseStream, release, ok);
    if (!ok || released.status != 0) return failed(kReleaseStream, ok, released.status);
    return "";
}

// Takes one archive file through creation, key, chunks and finalisation. It joins m_files only at
// the end, so neither the restore nor the sums see a file that failed midway.
std::string RoadStream::writeFile(uint64_t rcid, const StreamSlot& slot) {
    char name[64];
    // The counter rises atomically, so two threads on the same rcid still get different names: for
    // job 12 and rcid 5, road-12-5-1 and road-12-5-2.
    std::snprintf(name, sizeof name, "road-%" PRIu64 "-%" PRIu64 "-%" PRIu64, m_jobs.backupJob, rcid, ++g_filesNamed);
    ZKA_CreateArchiveFileReq110_t request;
    ArchiveFileCreationFields_t& f = request.fields;
    f.head.quadrelId = kLocalDeployment;
    f.head.archGroupId = m_shape.target.policy;
    f.appId = m_shape.target.app;
    f.keyQuadrelId = static_cast<int32_t>(kLocalDeployment);
    f.archCopyId = m_shape.target.copy;
    f.jobId = static_cast<int64_t>(m_jobs.backupJob);
    f.name = name;
    f.fileType = 1;
    f.backupLevel = 1;
    f.clientId = kClient;
    f.appTypeId = kAppType;
    request.rcId = rcid;
    bool ok = false;
    const auto made = m_mediaAgent.ask<ZKA_CreateArchiveFileResp110_t>(kCreateArchiveFile, request, ok);
    if (!ok || made.status != 0 || made.head.archFileId == 0)
        return failed(kCreateArchiveFile, ok, made.status, made.status == 0 ? "no archive file id" : "");

    WrittenFile file;
    file.archFileId = made.head.archFileId;
    note("file " + std::to_string(file.archFileId));
    if (m_shape.target.copy == kEncrypted.copy) {
        if (std::string failure = backupKey(file.archFileId, file.backupKey); !failure.empty())
            return failure;
    }
    if (std::string failure = writeChunks(file, slot); !failure.empty()) return failure;

    ZKA_AfileFinalizeCopyReq_t finalize;
    finalize.quadrelId = kLocalDeployment;
    finalize.archGroupId = m_shape.target.policy;
    finalize.archFileId = file.archFileId;
    finalize.archCopyId = m_shape.target.copy;
    const auto closed = m_mediaAgent.ask<ZKA_AfileFinalizeCopyResp_t>(kFinalize, finalize, ok);
    if (!ok || closed.status != 0) return failed(kFinalize, ok, closed.status);
    note("final " + std::to_string(file.archFileId));
    m_files.push_back(std::move(file));
    return "";
}

// One id is drawn up front and each close but the last asks for the next: 4 chunks take one draw,
// four volume registrations and four closes, with nextChunkIdMode 1, 1, 1, 0. An id enters
// file.chunks only after its close succeeded, so the list holds just the committed chunks, in
// offset order.
std::string RoadStream::writeChunks(WrittenFile& file, const StreamSlot& slot) {
    ZKA_GetNewChunkIdResp_t drawn;
    // The request has no body: size 0 makes ask post a null buffer.
    bool ok = m_mediaAgent.ask(kNewChunkId, nullptr, 0, sizeof drawn,
                               [&](const void* data) { drawn = *static_cast<const ZKA_GetNewChunkIdResp_t*>(data); });
    if (!ok || drawn.status != 0 || drawn.archChunkId <= 0) return failed(kNewChunkId, ok, drawn.status);
    int64_t chunkId = drawn.archChunkId;
    for (int c = 0; c < m_shape.chunks; ++c) {
        const bool last = c == m_shape.chunks - 1;
        ZKA_SetVolumeIdForChunk80Req_t registration;
        registration.archChunkId = chunkId;
        registration.archFileId = file.archFileId;
        registration.quadrelId = kLocalDeployment;
        registration.archCopyId = m_shape.target.copy;
        registration.volumeId = slot.volumeId;
        const auto placed = m_mediaAgent.ask<ZKA_SetVolumeIdForChunk80Resp_t>(kChunkVolume, registration, ok);
        if (!ok || placed.status != 0) return failed(kChunkVolume, ok, placed.status);

        CloseChunkArchFile110Msg_t piece;
        piece.archFileId = file.archFileId;
        // The product is 64-bit because chunkBytes is; with 64 MiB chunks, c = 2 gives 134217728.
        // restoreFile computes the same offset to find the chunk, so the two must change together.
        piece.physicalOffset = piece.logicalOffset = c * m_shape.chunkBytes;
        piece.physicalSize = piece.logicalSize = piece.unCompSize = m_shape.chunkBytes;
        piece.isLastChunk = last ? 1 : 0;
        piece.primaryObjects = 1;
        piece.jobId = m_jobs.backupJob;
        ZKA_CloseChunk110Req_t close;
        close.jobId = m_jobs.backupJob;
        close.quadrelId = kLocalDeployment;
        close.archCopyId = m_shape.target.copy;
        close.archChunkId = chunkId;
        close.nextChunkIdMode = last ? 0 : 1;
        close.volumeId = slot.volumeId;
        close.archFileCount = 1;
        close.archFiles = &piece;
        close.mediaAgentId = kMediaAgent;
        const auto closed = m_mediaAgent.ask<ZKA_CloseChunkResp_t>(kCloseChunk, close, ok);
        if (!ok || closed.status != 0) return failed(kCloseChunk, ok, closed.status);
        // The next pass writes under this id, so a missing one has to stop the file here. The last
        // close asked for none and is not checked.
        if (!last && closed.nextChunkId <= 0) return failed(kCloseChunk, true, 0, "no next chunk id");
        file.chunks.push_back(chunkId);
        note("chunk " + std::to_string(chunkId) + " " + std::to_string(file.archFileId) + " " +
             std::to_string(c + 1));
        m_tally.committed.fetch_add(1, std::memory_order_relaxed);
        chunkId = closed.nextChunkId;
    }
    return "";
}

// Calling an empty std::function would throw, hence the test. A line is passed on only after its
// reply was checked, and before the next request goes out.
void RoadStream::note(const std::string& line) const {
    if (m_shape.journal) m_shape.journal(line);
}

std::string RoadStream::backupKey(uint64_t archFileId, ZkcBucket& key) {
    ZKA_GetAfileEncKeyReq_t request;
    request.jobId = m_jobs.backupJob;
    request.archFileId = archFileId;
    request.quadrelId = kLocalDeployment;
    char name[] = "road-ma";
    request.clientName = name;
    int64_t status = -1;
    std::string text;
    const bool ok = m_mediaAgent.ask(kBackupKey, &request, sizeof request, sizeof(ZKA_GetAfileEncKeyResp_t),
                                     [&](const void* data) {
                                         const auto& reply = *static_cast<const ZKA_GetAfileEncKeyResp_t*>(data);
                                         status = static_cast<int64_t>(reply.status);
                                         // A null key leaves text empty, which opened turns into a
                                         // failure.
                                         if (reply.encKey) text = reply.encKey;
                                     });
    if (!ok || status != 0) return failed(kBackupKey, ok, status);
    return opened(kBackupKey, text, key);
}

// The stored key of the archive file on the copy, as a restore job lists it.
std::string RoadStream::restoreKey(uint64_t archFileId, ZkcBucket& key) {
    constexpr uint64_t kStoredKeys = 12;
    uint64_t files[1] = {archFileId};
    char name[] = "road-ma";
    ZKA_GetAfileEncKey70Req_t request;
    request.jobId = m_jobs.restoreJob;
    request.opType = kStoredKeys;
    request.archCopyId = m_shape.target.copy;
    request.quadrelId = kLocalDeployment;
    request.numArchFiles = 1;
    request.archFileIds = files;
    request.clientName = name;
    int64_t status = -1;
    std::string text;
    const bool ok = m_mediaAgent.ask(kRestoreKeys, &request, sizeof request, sizeof(ZKA_GetAfileEncKey70Resp_t),
                                     [&](const void* data) {
                                         const auto& reply = *static_cast<const ZKA_GetAfileEncKey70Resp_t*>(data);
                                         status = static_cast<int64_t>(reply.status);
                                         // One file was asked for, so only the first entry is
                                         // read, after the count and both pointers are checked. If
                                         // one of them is missing, text stays empty and opened
                                         // reports it.
                                         if (reply.numKeys > 0 && reply.keys && reply.keys[0].encKey)
                                             text = reply.keys[0].encKey;
                                     });
    if (!ok || status != 0) return failed(kRestoreKeys, ok, status);
    return opened(kRestoreKeys, text, key);
}

// The key a transfer text holds, opened with the media agent's network password.
std::string RoadStream::opened(const Kind& kind, const std::string& text, ZkcBucket& key) const {
    if (text.empty()) return failed(kind, true, 0, "no key in the reply");
    try {
        // Two steps: the transfer text is unwrapped, then the result is decrypted with the
        // password. ZkException becomes a failure text here because an exception leaving the
        // stream's thread would end the program.
        key = Zkc::netDecrypt(Zkc::unWrapKey(text), m_shape.mediaAgentPassword);
    } catch (const ZkException& e) {
        return failed(kind, true, 0, "the key does not open: " + e.getMessage());
    }
    if (key.empty()) return failed(kind, true, 0, "an empty key");
    return "";
}

std::string RoadStream::restore() {
    // With no file written there is nothing to find, and front() below needs at least one entry.
    if (m_files.empty()) return "";
    ZKA_GetPipelineInfo110Req_t request = pipelineRequest(m_shape.target, m_jobs.restoreJob, 5);
    request.archiveFileId = m_files.front().archFileId;
    request.copyId = m_shape.target.copy;
    uint64_t status = 0;
    std::string mediaAgent;
    const bool ok = m_client.ask(kPipeline, &request, sizeof request, sizeof(ZKA_GetPipelineInfo110Resp_t),
                                 [&](const void* data) {
                                     const auto& reply = *static_cast<const ZKA_GetPipelineInfo110Resp_t*>(data);
                                     status = reply.status;
                                     if (reply.mediaAgentName) mediaAgent = reply.mediaAgentName;
                                 });
    if (!ok || status != 0) return failed(kPipeline, ok, static_cast<int64_t>(status));
    // Another media agent's name is a failure even with status 0, since the look-ups that follow
    // are sent under this one's.
    if (mediaAgent != kMediaAgentName) return failed(kPipeline, true, 0, "restore data path through " + mediaAgent);
    for (const WrittenFile& file : m_files)
        if (std::string failure = restoreFile(file); !failure.empty()) return failure;
    return "";
}

// The chunks the restore finds, walking from the first and by each chunk's offset.
std::string RoadStream::restoreFile(const WrittenFile& file) {
    if (m_shape.target.copy == kEncrypted.copy) {
        ZkcBucket key;
        if (std::string failure = restoreKey(file.archFileId, key); !failure.empty()) return failure;
        // The opened keys are compared, not the transfer texts, so texts that differ but open to
        // the same key still match.
        if (!(key == file.backupKey)) return failed(kRestoreKeys, true, 0, "the restore key is not the backup key");
        ++m_keysMatched;
    }
    uint64_t files[1] = {file.archFileId};
    char host[] = "road-ma.local";
    struct Found {
        uint64_t status = 0;
        int64_t chunkId = 0;
        int32_t mediaId = 0;
    };
    // Makes the callback that copies three values out of a reply. It holds a reference, so found
    // must live until ask returns; a fresh Found for each request keeps an earlier reply from
    // being taken for a new one.
    auto read = [](Found& found) {
        return [&found](const void* data) {
            const auto& reply = *static_cast<const ZKA_GetChunkResp100_t*>(data);
            found = {reply.status, reply.archChunkId, reply.mediaInfo.mediaId};
        };
    };

    int64_t current = 0;
    // The loop has no bound of its own: each pass ends the walk, fails or moves current on from 0,
    // an id writeChunks never accepts. For 4 chunks it sends 5 requests, and the fifth must answer
    // kNoChunk; the same status earlier is a failure, as chunks would be missing.
    for (size_t n = 0;; ++n) {
        ZKA_GetNextChunkReq100_t next;
        next.jobId = m_jobs.restoreJob;
        next.quadrelId = kLocalDeployment;
        next.archCopyId = m_shape.target.copy;
        next.currentChunkId = current;
        next.count = 1;
        next.archFileIds = files;
        next.callerNetHostName = host;
        Found found;
        const bool ok = m_mediaAgent.ask(kNextChunk, &next, sizeof next, sizeof(ZKA_GetChunkResp100_t), read(found));
        if (ok && found.status == kNoChunk && n == file.chunks.size()) break;
        if (!ok || found.status != 0) return failed(kNextChunk, ok, static_cast<int64_t>(found.status));
        // The bound is tested first, so an extra chunk, say a fifth where 4 were written, fails
        // without reading past the end of file.chunks.
        if (n >= file.chunks.size() || found.chunkId != file.chunks[n] || found.mediaId == 0)
            return failed(kNextChunk, true, 0, "chunk " + std::to_string(found.chunkId) + " out of order or without media");
        current = found.chunkId;
    }

    // Independent of the walk: each chunk's start offset must lead to its own id, so with 64 MiB
    // chunks c = 3 asks for 201326592. Chunks are counted as restored here and not in the walk, so
    // each counts once.
    for (size_t c = 0; c < file.chunks.size(); ++c) {
        ZKA_GetChunkReq100_t at;
        at.jobId = m_jobs.restoreJob;
        at.quadrelId = kLocalDeployment;
        at.count = 1;
        at.archFileIds = files;
        at.archCopyId = m_shape.target.copy;
        at.maxPhysicalOffSet = static_cast<int64_t>(c) * m_shape.chunkBytes;
        at.callerNetHostName = host;
        Found found;
        const bool ok = m_mediaAgent.ask(kChunkAtOffset, &at, sizeof at, sizeof(ZKA_GetChunkResp100_t), read(found));
        if (!ok || found.status != 0) return failed(kChunkAtOffset, ok, static_cast<int64_t>(found.status));
        if (found.chunkId != file.chunks[c])
            return failed(kChunkAtOffset, true, 0, "chunk " + std::to_string(found.chunkId) + " at offset of " +
                                                       std::to_string(file.chunks[c]));
        m_tally.restored.fetch_add(1, std::memory_order_relaxed);
    }
    return "";
}

}  // namespace road
