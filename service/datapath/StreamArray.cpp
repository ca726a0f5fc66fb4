// The archive files of a backup job stream by stream, on the copy that a copy
// precedence selects for one of them. The first row announces how many
// streams there are and each stream's first row how many archive files it
// has; rows beyond what was announced end the list with status 2.
#include <cstdlib>

#include "Db/Proc/archGetStreamArrayFromArchFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "service/datapath/MountPathMsgs.h"

namespace {

// Resolves the copy from the archive file, group and copy precedence, then runs a stored procedure
// for that copy and hands its rows one by one to StreamArrayBuilder, which fills the reply in
// place. The builder compares a row's stream with the previous row's alone, so the rows of one
// stream have to arrive together. Each path through the handler sends one reply. The arrays the
// builder allocates hang off that reply, so they are released after the send; when the copy
// look-up fails, nothing has been allocated yet.
constexpr const char* kTag = "ArchiveManagerHX::getStreamArrayFromArchFile";
constexpr const char* kEmptyText = "";

using amhx::widened;

// Works on a half-filled reply too: the entries come zeroed from calloc, so a stream that was
// announced but never opened has a null archFileIds, which free accepts. The loop relies on
// streamCount matching the allocated array.
void freeStreams(ZKA_getStreamArrayFromArchFileResp_t& reply) {
    if (!reply.streams) return;
    for (uint32_t i = 0; i < reply.streamCount; ++i) std::free(reply.streams[i].archFileIds);
    std::free(reply.streams);
    reply.streams = nullptr;
}

// Places the rows into the reply's entries: 0, 2 (more streams or files than
// announced, logged) or 0x1000000A; the fetch's result when it was not the end.
class StreamArrayBuilder {
public:
    StreamArrayBuilder(ArchiveManagerHX& hx, ZKA_getStreamArrayFromArchFileResp_t& reply) : m_hx(hx), m_reply(reply) {}

    int add(const ArchGetStreamArrayFromArchFile_t& row) {
        // The index test opens the first entry even if the first stream number equals the initial
        // -1. Example: the rows have streams 1, 1, 2, announcing 2 streams, with 2 files for
        // stream 1 and 1 for stream 2. Row one opens entry 0, rows one and two fill its slots 0
        // and 1, and row three opens entry 1 and starts again at slot 0. A third row for stream 1
        // would find slot 2 not below fileCount 2 and end with status 2.
        if (m_streamIndex < 0 || row.o_streamNum != m_previousStream) {
            if (const int rc = openStream(row)) return rc;
        }
        StreamArrayMsg_t& entry = m_reply.streams[m_streamIndex];
        if (m_fileIndex >= entry.fileCount) {
            m_hx.log().Debug(kTag, "Error from ArchGetStreamArrayFromArchFile. Stream Count for Stream [%d] exceeded [%d]",
                             row.o_streamNum, row.o_StreamFileCount);
            return amhx::kStatusFailed;
        }
        entry.archFileIds[m_fileIndex++] = widened(row.o_archFileId);
        m_previousStream = row.o_streamNum;
        return 0;
    }

private:
    // Moves on to the next entry; the first call also allocates the array and copies the reply's
    // job, copy and quadrel ids from that row. Later rows' o_StreamCount is not used for sizing.
    int openStream(const ArchGetStreamArrayFromArchFile_t& row) {
        if (m_streamIndex < 0) {
            if (row.o_StreamCount > 0) {
                m_reply.streams = static_cast<StreamArrayMsg_t*>(std::calloc(row.o_StreamCount, sizeof(StreamArrayMsg_t)));
                if (!m_reply.streams) return outOfMemory();
            }
            // Set after the allocation has succeeded, so the count never promises entries that do
            // not exist. A negative count becomes 0.
            m_reply.streamCount = row.o_StreamCount > 0 ? static_cast<uint32_t>(row.o_StreamCount) : 0;
            m_reply.backupJobId = widened(row.o_backupJobId);
            m_reply.primaryCopyId = widened(row.o_primaryCopyId);
            m_reply.quadrelId = widened(row.o_QuadrelId);
        }
        ++m_streamIndex;
        // With an announced count of 0 or less the very first row stops here, index 0 against
        // count 0, before the null array is touched.
        if (static_cast<uint32_t>(m_streamIndex) >= m_reply.streamCount) {
            m_hx.log().Debug(kTag, "Error from ArchGetStreamArrayFromArchFile. StreamCount exceeded [%d]",
                             row.o_StreamCount);
            return amhx::kStatusFailed;
        }
        StreamArrayMsg_t& entry = m_reply.streams[m_streamIndex];
        entry.streamNum = widened(row.o_streamNum);
        // Without a positive file count the entry keeps a null array and a fileCount of 0, so
        // add() refuses the row that opened it instead of writing through null.
        if (row.o_StreamFileCount > 0) {
            entry.archFileIds = static_cast<uint64_t*>(std::calloc(row.o_StreamFileCount, sizeof(uint64_t)));
            if (!entry.archFileIds) return outOfMemory();
            entry.fileCount = static_cast<uint32_t>(row.o_StreamFileCount);
        }
        m_fileIndex = 0;
        return 0;
    }

    int outOfMemory() {
        m_hx.log().Debug(kTag, ":%s:%d: Out of memory", "amccMessages", __LINE__);
        return amhx::kStatusOutOfMemory;
    }

    ArchiveManagerHX& m_hx;
    ZKA_getStreamArrayFromArchFileResp_t& m_reply;
    int m_streamIndex = -1;
    int m_previousStream = -1;
    uint32_t m_fileIndex = 0;
};

}  // namespace

int ArchiveManagerHX::getStreamArrayFromArchFile(ZKA_getStreamArrayFromArchFileReq_t* req) {
    ZKA_getStreamArrayFromArchFileResp_t reply;
    reply.reservedText = kEmptyText;
    GetCopyIdByAfileCopyPrecArgs_t args{req->archFileId, req->archGroupId, req->quadrelId, req->copyPrecedence};
    GetCopyIdByAfileCopyPrecRet_t found;
    if (const int rc = getCopyIdByAfileCopyPrec(&args, &found)) {
        log().Debug(kTag,
                    "Error in getting archGroupCopy for ArchFile [%ld] CopyPrecedence [%ld] ArchGroup[%ld] "
                    "Quadrelid[%ld]",
                    static_cast<long>(req->archFileId), static_cast<long>(req->copyPrecedence),
                    static_cast<long>(req->archGroupId), static_cast<long>(req->quadrelId));
        reply.status = static_cast<uint64_t>(rc);
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    reply.copyId = static_cast<uint64_t>(found.copyId);
    // The copy look-up finds no archive file for ids too wide for their
    // inputs; should one come, it names no stream.
    const auto ids = amhx::columns32(req->archFileId, found.copyId, req->quadrelId);
    ArchGetStreamArrayFromArchFile proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    if (ids) proc.setValues((*ids)[0], (*ids)[1], static_cast<int>(req->fileType), (*ids)[2]);
    StreamArrayBuilder builder(*this, reply);
    // These starting values stand when the ids do not fit: the loop is skipped, and DB_NO_DATA
    // with status 0 gives a reply without streams that is not an error.
    int state = 0, rc = zk::db::DB_NO_DATA, status = 0;
    while (ids && status == 0 && (rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK)
        status = builder.add(*proc.getDataPtr());
    // A status set by the builder takes precedence: the loop then stopped on a row that was
    // fetched properly, so rc holds no database error to report.
    if (status == 0 && rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag,
                    "Error in executing ArchGetStreamArrayFromArchFile with inputs archFileId [%ld] CopyId [%ld] "
                    "fileType [%d] Quadrelid [%ld] with Error Code [%d] : [%s]",
                    static_cast<long>(req->archFileId), static_cast<long>(found.copyId), static_cast<int>(req->fileType),
                    static_cast<long>(req->quadrelId), rc, proc.getErrorStr(rc));
        status = amhx::kStatusFailed;
    }
    reply.status = static_cast<uint64_t>(status);
    const int sent = sendRequestReply(&reply, sizeof(reply));
    // The send reports success as 1, and that value is also what the handler returns; the outcome
    // of the query travels in reply.status.
    if (sent != 1)
        log().Debug(kTag, "Error sending response ZKA_GET_STREAMARRAY_FROM_ARCHFILE_RESP - error [%d]", sent);
    freeStreams(reply);
    return sent;
}
