// Content indexing from secondary copies: pages of the archive files to index
// for a cloud, and the per-file results handed to the catalogue in documents
// of at most 20 files.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Db/Proc/archGetSecondaryFilesToContentIndex.h"
#include "Db/Proc/archUpdateSecondaryContentIndexing.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/snapchecks/SecondaryContentIndexingMsgs.h"

namespace {

constexpr const char* kGetTag = "ArchiveManagerHX::getSecondaryContentIndexingInfo";
constexpr const char* kUpdateTag = "ArchiveManagerHX::updateSecondaryContentIndexingInfo";
// Each reply code is its request code plus one: 0x0D00019E is answered with 0x0D00019F, and
// 0x0D0001A0 with 0x0D0001A1.
constexpr uint64_t kPageReply = 0x0D00019F;
constexpr uint64_t kUpdateReply = 0x0D0001A1;
constexpr size_t kFilesPerCall = 20;

SecondaryContentIndexingInfo_t entryOf(const ArchGetSecondaryFilesToContentIndex_t& row) {
    SecondaryContentIndexingInfo_t entry;
    entry.archFileId = row.o_archFileId;
    entry.quadrelId = row.o_quadrelId;
    entry.backupSet = row.o_backupSet;
    entry.appId = row.o_AppId;
    entry.clientId = row.o_clientId;
    entry.appType = row.o_AppType;
    entry.startTime = row.o_StartTime;
    entry.endTime = row.o_EndTime;
    entry.backupJobId = row.o_BackupJobId;
    return entry;
}

// Formats one result as an af element. The fixed text takes 81 characters, the six 32-bit numbers
// at most 11 each and the two 64-bit ones at most 20 each, so the longest element is 187
// characters and fits the buffer. A new attribute must be counted against the 256. As only numbers
// are written, nothing needs XML escaping.
std::string elementOf(const SecondaryContentIndexingUpdateInfo_t& e) {
    char text[256];
    std::snprintf(text, sizeof(text),
                  "<af id=\"%d\" qdid=\"%d\" offset=\"%" PRId64 "\" success=\"%d\" failed=\"%d\" bytes=\"%" PRId64
                  "\" flags=\"%d\" reserved=\"%d\" />",
                  e.archFileId, e.quadrelId, e.offset, e.success, e.failed, e.bytes, e.flags, e.reserved);
    return text;
}

}  // namespace

// Collects the procedure's rows in a vector, then copies them to one flat array that the reply
// points to. An empty page is a normal answer with count 0. Except when memory runs out, the
// return value is that of the send, so a failed read shows only in the reply's status.
int ArchiveManagerHX::getSecondaryContentIndexingInfo(ZKA_SecondaryContentIndexingReq_t* req) {
    ZKA_SecondaryContentIndexingResp_t reply{};
    ArchGetSecondaryFilesToContentIndex files(nullptr);
    files.setIsolationType(4);
    files.setValues(req->lastArchFileId, req->lastQuadrelId, req->maxRows, req->cloudId, req->reserved);
    m_event.Debug(kGetTag,
                  "Executing ArchGetSecondaryFilesToContentIndex with inputs lastArchFileId [%d], lastQuadrelId [%d],"
                  " maxRows [%d], cloudId [%d], reserved [%d]",
                  req->lastArchFileId, req->lastQuadrelId, req->maxRows, req->cloudId, req->reserved);
    std::vector<SecondaryContentIndexingInfo_t> entries;
    int rowCounter = 0;
    int rc = zk::db::DB_OK;
    while ((rc = getNextRow(&files, &rowCounter, -1, 0)) == zk::db::DB_OK) entries.push_back(entryOf(*files.getDataPtr()));
    // DB_NO_DATA is the normal end of the rows. After any other code the rows read so far are
    // still sent, together with the failed status.
    if (rc != zk::db::DB_NO_DATA) {
        m_event.Debug(kGetTag,
                      "Error in executing ArchGetSecondaryFilesToContentIndex with inputs lastArchFileId [%d],"
                      " lastQuadrelId [%d], maxRows [%d], cloudId [%d], reserved [%d] with Error Code [%d] : [%s]",
                      req->lastArchFileId, req->lastQuadrelId, req->maxRows, req->cloudId, req->reserved, rc,
                      files.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
    }
    // At least one element is requested, because calloc may return null for a size of zero and an
    // empty page would then be taken for lack of memory.
    auto* array = static_cast<SecondaryContentIndexingInfo_t*>(
        std::calloc(entries.size() ? entries.size() : 1, sizeof(SecondaryContentIndexingInfo_t)));
    if (!array) {
        log().Debug(kGetTag, ":%s:%d: Out of memory", __FILE__, __LINE__);
        // This replaces a failed status set above; count and entries keep their zeroed values, so
        // the reply announces no rows.
        reply.status = amhx::kStatusOutOfMemory;
        sendReply(kPageReply, &reply, sizeof(reply));
        return static_cast<int>(amhx::kStatusOutOfMemory);
    }
    std::copy(entries.begin(), entries.end(), array);
    reply.count = static_cast<uint32_t>(entries.size());
    reply.entries = array;
    const int sent = sendReply(kPageReply, &reply, sizeof(reply));
    if (sent != 1) m_event.Debug(kGetTag, "Error sending response ZKA_GET_SECONDARY_CONTENTINDXING_RESP - error [%d]", sent);
    // Freed only after the send has returned, since reply.entries points into this array.
    std::free(array);
    return sent;
}

// Gathers the results as XML elements and runs the procedure once per full document, then once for
// the remainder. The entries array must hold at least count elements. With count 0 no call is made
// and the reply goes out with its zeroed status.
int ArchiveManagerHX::updateSecondaryContentIndexingInfo(ZKA_SecondaryContentIndexingUpdateReq_t* req) {
    ZKA_SecondaryContentIndexingUpdateResp_t reply{};
    ArchUpdateSecondaryContentIndexing update(nullptr);
    update.setIsolationType(4);
    std::string pending;
    size_t pendingCount = 0;
    // One call with the pending elements: the reply's status follows the last call.
    const auto call = [&]() {
        const std::string document = "<root>" + pending + "</root>";
        update.setValues(req->updateParam, document.c_str());
        const int rc = getOneRow(update, false, -1, 0);
        m_event.Debug(kUpdateTag, "Executing ArchUpdateSecondaryContentIndexing with i_updateXml [%d], [%s]",
                      req->updateParam, document.c_str());
        if (rc != zk::db::DB_OK) {
            m_event.Debug(kUpdateTag,
                          "Error executing ArchUpdateSecondaryContentIndexing with i_updateXml [%d] [%s] with Error "
                          "Code [%d] : [%s]",
                          req->updateParam, document.c_str(), rc, update.getErrorStr(rc));
        }
        reply.status = rc == zk::db::DB_OK ? amhx::kStatusSuccess : amhx::kStatusFailed;
        // Both are reset together, even after an error, so that the next document starts empty and
        // no file is sent twice.
        pending.clear();
        pendingCount = 0;
    };
    // With 45 results the calls come at i = 19 and i = 39, and the last five wait for the call
    // after the loop. With exactly 40 nothing is left over, so no empty document is sent.
    for (uint32_t i = 0; i < req->count; ++i) {
        pending += elementOf(req->entries[i]);
        if (++pendingCount == kFilesPerCall) call();
    }
    // After a failed full call the files still pending are not handed on.
    if (pendingCount > 0 && reply.status == amhx::kStatusSuccess) call();
    const int sent = sendReply(kUpdateReply, &reply, sizeof(reply));
    if (sent != 1)
        m_event.Debug(kUpdateTag, "Error sending response ZKA_UPDT_SECONDARY_CONTENTINDXING_RESP - error [%d]", sent);
    return sent;
}
