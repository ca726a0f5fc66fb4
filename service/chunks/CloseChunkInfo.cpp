// Where the archive files of a chunk copied to a secondary copy stand there
// before the chunk is closed: for each, the destination copy's sizes so far
// (the offsets of the chunk's piece) and whether the chunk completes it,
// judged against the source copy's size. A destination that would outgrow
// its source raises a critical event unless the request says to ignore it.
// The three request versions differ only in the layout of their entries.
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "Db/Proc/archChunkCloseInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMDebug.h"
#include "service/chunks/CloseChunkInfoMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"

namespace {

constexpr const char* kTag = "ArchiveManagerHX::getCloseChunkInfo";
constexpr int kEventDestinationBigger = 0x0D0000C6;
// Request flag that has the logical sizes compared in place of the physical ones.
constexpr uint64_t kCompareLogical = 0x4;
constexpr uint64_t kIgnoreBigger = 0x2;
// Pieces whose logical size is expected to differ from the source's by 128 bytes.
constexpr uint64_t kPieceFlag20 = 0x20, kPieceFlag80 = 0x80;
constexpr long long kFlagShift = 128;
// The verdicts on one archive file. kBigger stays inside this code: reportBigger turns it into
// kLast or kNotLast before the reply is sent.
constexpr uint64_t kNotLast = 0, kLast = 1, kBigger = 2;

// The request entry's field that the dump shows second.
long long secondField(const CloseChunkArchFile110Msg_t& e) { return e.chunkNumber; }
// Also taken for version-100 entries, which derive from the version-80 entry.
long long secondField(const CloseChunkArchFile80Msg_t& e) { return static_cast<long long>(e.reserved1); }

// Sizes and flags of the latest source row. They stay until the next source row replaces them, so
// they may be used just for a pair that is known to hold its own source row.
struct SourceValues {
    long long physicalSize = 0;
    long long logicalSize = 0;
    long long flags = 0;
};

// The two rows of one archive file: one of the source copy, one of the destination.
struct Pair {
    int archFileId = 0;
    int sourceRows = 0;
    int rows = 0;

    // The first row sets the archive file of the pair. One source and one destination row of file
    // 7 give rows 2 and sourceRows 1, a whole pair; a row of file 7 followed by one of file 9 sets
    // sourceRows to -1, which whole() refuses. Two source rows (2) or two destination rows (0) are
    // refused as well.
    void add(const ArchChunkCloseInfo_t& row) {
        if (rows++ == 0) archFileId = row.archFileId;
        sourceRows += row.isSourceCopy == 1;
        if (row.archFileId != archFileId) sourceRows = -1;  // rows of two archive files
    }
    bool whole() const { return rows == 2 && sourceRows == 1; }
};

// Answers one request. serve() checks it and allocates the reply entries, readRows() walks the
// procedure's rows two by two, follow() and take() file each row, and compare() judges a whole
// pair. The request is held by reference and must outlive the object.
template <class Req>
class CloseChunkInfo {
public:
    CloseChunkInfo(ArchiveManagerHX& hx, const Req& req) : m_hx(hx), m_log(hx.log()), m_req(req) {}

    int serve();

private:
    using Entry = std::remove_pointer_t<decltype(Req::archFiles)>;

    void dumpRequest() const;
    std::string archFileList() const;
    // Reads the procedure's rows into the entries: true when every archive
    // file had its two rows.
    bool readRows(const std::string& list);
    // The entry of the row's archive file, becoming current; false when the
    // request has none.
    bool follow(const ArchChunkCloseInfo_t& row);
    // Must run for both rows of a pair before compare(), which reads what it stored in m_source
    // and in the current reply entry.
    void take(const ArchChunkCloseInfo_t& row);
    void compare(const ArchChunkCloseInfo_t& second);
    void reportBigger(const Entry& in, CloseChunkInfoArchFileMsg_t& out);
    int send(ZKA_CloseChunkInfoResp_t& reply) { return m_hx.sendRequestReply(&reply, sizeof(reply)); }

    ArchiveManagerHX& m_hx;
    EvDebug& m_log;
    const Req& m_req;
    // Points into the array that serve() owns, so it is valid just while serve() runs.
    CloseChunkInfoArchFileMsg_t* m_out = nullptr;
    // One index for both the request's and the reply's entries, since they share their positions.
    // It stays in range because serve() turns away an empty request and follow() sets it to
    // positions below archFileCount.
    size_t m_current = 0;
    SourceValues m_source;
};

template <class Req>
int CloseChunkInfo<Req>::serve() {
    ZKA_CloseChunkInfoResp_t reply;
    // Failure is the starting value; a path that leaves early needs to set a status just when it
    // has a more exact one.
    reply.status = amhx::kStatusFailed;
    reply.archChunkId = m_req.archChunkId;
    if (m_req.archFileCount == 0 || !m_req.archFiles) {
        m_log.debug("getCloseChunkInfo() failed for chunk [%lld]. The input afileArray is empty.",
                    static_cast<long long>(m_req.archChunkId));
        return send(reply);
    }
    // The count comes from the request, so a failed allocation is answered with a status instead
    // of an exception. The trailing parentheses zero the entries; an archFileId of 0 then marks a
    // file for which no row came.
    std::unique_ptr<CloseChunkInfoArchFileMsg_t[]> entries(new (std::nothrow)
                                                               CloseChunkInfoArchFileMsg_t[m_req.archFileCount]());
    if (!entries) {
        m_log.debug(":%s:%d: Out of memory for [%u] archive files of chunk [%lld]", __FILE__, __LINE__,
                    m_req.archFileCount, static_cast<long long>(m_req.archChunkId));
        reply.status = amhx::kStatusOutOfMemory;
        return send(reply);
    }
    m_out = entries.get();
    // Count and entries are set before the rows are read, so a failed reply still carries them,
    // perhaps partly filled. A receiver has to look at the status before using them.
    reply.archFileCount = m_req.archFileCount;
    reply.archFiles = m_out;
    if (EvDebug::getDebugLevel() == kDebugDump) dumpRequest();
    const std::string list = archFileList();
    if (readRows(list)) reply.status = amhx::kStatusSuccess;
    const int sent = send(reply);
    // The array belongs to entries and is freed on return; it must last until the send is done,
    // after which the reply lets go of it.
    reply.archFiles = nullptr;
    return sent;
}

template <class Req>
void CloseChunkInfo<Req>::dumpRequest() const {
    m_log.Debug(kTag, "From REQ JobId [%lu] QuadrelId [%lu] archCopyId [%lu] archChunkId [%lld] Flags [%lu]",
                static_cast<unsigned long>(m_req.jobId), static_cast<unsigned long>(m_req.quadrelId),
                static_cast<unsigned long>(m_req.archCopyId), static_cast<long long>(m_req.archChunkId),
                static_cast<unsigned long>(m_req.flags));
    for (uint32_t i = 0; i < m_req.archFileCount; ++i) {
        const Entry& e = m_req.archFiles[i];
        m_log.Debug(kTag,
                    "AF [%lu] ChunkID [%lu] PhysicalSize [%lld] PhysicalOffset [%lld] LogicalSize [%lld] LogicalOffset "
                    "[%lld]",
                    static_cast<unsigned long>(e.archFileId), static_cast<unsigned long>(secondField(e)),
                    static_cast<long long>(e.physicalSize), static_cast<long long>(e.physicalOffset),
                    static_cast<long long>(e.logicalSize), static_cast<long long>(e.logicalOffset));
    }
}

// Joins the ids with commas in request order: files 7, 9 and 12 give "7,9,12".
template <class Req>
std::string CloseChunkInfo<Req>::archFileList() const {
    std::string list;
    for (uint32_t i = 0; i < m_req.archFileCount; ++i) {
        if (i > 0) list += ',';
        list += std::to_string(static_cast<unsigned long>(m_req.archFiles[i].archFileId));
    }
    return list;
}

// Rows are expected in twos, the two rows of an archive file next to each other; within a pair
// either copy may come first. A broken pair fails the request but the reading goes on, while a row
// of a file that was not asked for ends it at once.
template <class Req>
bool CloseChunkInfo<Req>::readRows(const std::string& list) {
    const auto copy = static_cast<unsigned long>(m_req.archCopyId);
    // A copy or deployment too wide for its column names no rows.
    const auto ids = amhx::columns32(m_req.archCopyId, m_req.quadrelId);
    ArchChunkCloseInfo proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    // The zeros stand in when an id does not fit. They reach no query result, because the loop
    // below does not fetch without ids.
    proc.setValues(ids ? (*ids)[0] : 0, ids ? (*ids)[1] : 0, static_cast<long long>(m_req.archChunkId), list.c_str());
    m_log.DebugLvl(kTag, kDebugDump, "Getting ArchChunkCloseInfo for CopyId [%lu] QuadrelId [%lu] AF List[%s]", copy,
                   static_cast<unsigned long>(m_req.quadrelId), list.c_str());
    // Starting from DB_NO_DATA lets a request whose ids do not fit skip the loop and fail at the
    // row count: 0 rows against at least 2.
    int rowCount = 0, rc = zk::db::DB_NO_DATA;
    bool pairsWhole = true;
    Pair pair;
    while (ids && (rc = getNextRow(proc, &rowCount, -1, 0)) == zk::db::DB_OK) {
        const ArchChunkCloseInfo_t& row = *proc.getDataPtr();
        m_log.DebugLvl(kTag, kDebugDump,
                       "ArchChunkCloseInfo CopyId [%d] QuadrelId [%d] AF [%d] PhysicalSize [%lld], LogicalSize [%lld], "
                       "lastChunkNumber [%d], isValid [%d]",
                       row.archCopyId, row.quadrelId, row.archFileId, row.physicalSize, row.logicalSize,
                       row.lastChunkNumber, row.isValid);
        // Logged before follow() moves on, so the first id is that of the entry current until now,
        // and 0 before the first row.
        m_log.DebugLvl(kTag, kDebugDump, "RESP AF [%lu] ArchChunkCloseInfo AF [%d] RowCount [%d]",
                       static_cast<unsigned long>(m_out[m_current].archFileId), row.archFileId, rowCount);
        if (!follow(row)) return false;
        take(row);
        pair.add(row);
        // An odd count means the first row of a pair has just been stored; judging waits for the
        // second. With rows 1 to 4, files are judged after rows 2 and 4.
        if (rowCount % 2 == 1) continue;
        // Each archive file is judged on its own source row, never on another's.
        if (pair.whole())
            compare(row);
        else
            m_log.debug("Archive file [%d] lacks its row on destination copy [%lu] or on its source copy.",
                        pair.archFileId, copy);
        // A single broken pair keeps the result false to the end, yet later files still get their
        // offsets and verdicts.
        pairsWhole = pairsWhole && pair.whole();
        // Without the reset the next file's rows would be counted onto this pair.
        pair = Pair{};
    }
    // DB_NO_DATA is the normal end of the cursor; another code means the reading broke off, so the
    // rows seen so far are not taken as complete.
    if (rc != zk::db::DB_NO_DATA) {
        m_log.debug("Failed to get archFile [%s] on destination copy [%lu]", list.c_str(), copy);
        return false;
    }
    // Catches files that gave no rows at all, which the pair check cannot see: three requested
    // files need 6 rows, and 4 rows in two whole pairs still fail. The 64-bit product keeps a
    // large count from wrapping.
    if (static_cast<uint64_t>(rowCount) != 2ULL * m_req.archFileCount) {
        m_log.debug("Cursor returned [%d] rows for archFile [%s] on destination copy [%lu] and its source copy.",
                    rowCount, list.c_str(), copy);
        return false;
    }
    return pairsWhole;
}

template <class Req>
bool CloseChunkInfo<Req>::follow(const ArchChunkCloseInfo_t& row) {
    // The column is a signed int. Widening through int64_t keeps the sign, so -1 becomes the
    // largest uint64_t value and matches just an entry holding that same value.
    const auto archFileId = static_cast<uint64_t>(static_cast<int64_t>(row.archFileId));
    // The usual way for the second row of a pair, whose entry the first row made current; no
    // search is needed.
    if (archFileId == m_out[m_current].archFileId) return true;
    // The search starts from the front, so the rows need not come in request order. If an id is
    // listed twice, the first entry takes the rows.
    for (uint32_t i = 0; i < m_req.archFileCount; ++i) {
        if (m_req.archFiles[i].archFileId != archFileId) continue;
        m_current = i;
        // The id is written once a row has come, which is what tells an answered entry from an
        // untouched one.
        m_out[i].archFileId = archFileId;
        return true;
    }
    return false;
}

template <class Req>
void CloseChunkInfo<Req>::take(const ArchChunkCloseInfo_t& row) {
    // A row with isSourceCopy other than 1 is taken as the destination's.
    if (row.isSourceCopy == 1) {
        m_source = {row.physicalSize, row.logicalSize, row.flags};
        m_log.DebugLvl(kTag, kDebugDump,
                       "Setting source values. Copy [%d] PhysicalSize [%lld] LogicalSize [%lld] Flags [%d]",
                       row.archCopyId, row.physicalSize, row.logicalSize, row.flags);
        return;
    }
    CloseChunkInfoArchFileMsg_t& out = m_out[m_current];
    // What the destination already holds is where this chunk's piece begins: with 4096 bytes
    // there, the piece starts at offset 4096.
    out.physicalOffset = row.physicalSize;
    out.logicalOffset = row.logicalSize;
    m_log.DebugLvl(kTag, kDebugDump,
                   "Setting resp values. Copy [%d] AF [%lu] PhysicalOffset [%lld] LogicalOffset [%lld]", row.archCopyId,
                   static_cast<unsigned long>(out.archFileId), static_cast<long long>(out.physicalOffset),
                   static_cast<long long>(out.logicalOffset));
}

// Whether the chunk completes the archive file: 0 the destination stays
// smaller, 1 it reaches the source's size, 2 it would outgrow it.
uint64_t verdictOf(long long diff) { return diff == 0 ? kLast : diff < 0 ? kNotLast : kBigger; }

// Adds the piece's size to what the destination holds and subtracts the source's size. The
// request's flag picks logical or physical sizes for this, not both.
template <class Req>
void CloseChunkInfo<Req>::compare(const ArchChunkCloseInfo_t& second) {
    const Entry& in = m_req.archFiles[m_current];
    CloseChunkInfoArchFileMsg_t& out = m_out[m_current];
    // On a reused chunk the size so far comes from the row's reuse columns. The offset already
    // stored in the reply is left as it is.
    const bool reused = second.isChunkReused == 1;
    const auto pieceFlags = static_cast<uint64_t>(in.flags), sourceFlags = static_cast<uint64_t>(m_source.flags);
    if (m_req.flags & kCompareLogical) {
        const long long sizeSoFar = reused ? second.logicalSizeOnChunkReuse : out.logicalOffset;
        // With 700 so far, a piece of 300 and a source of 1000 the difference is 0 and the chunk
        // is the last. If piece and source carry the opposite flags 0x80 and 0x20, completion is
        // expected 128 off: for that source at 872 when the piece has 0x80, at 1128 when it has
        // 0x20. In those two cases another difference means not last and is not reported as
        // bigger.
        const long long diff = sizeSoFar + static_cast<long long>(in.logicalSize) - m_source.logicalSize;
        if ((pieceFlags & kPieceFlag80) && (sourceFlags & kPieceFlag20))
            out.isLastChunk = diff == -kFlagShift ? kLast : kNotLast;
        else if ((pieceFlags & kPieceFlag20) && (sourceFlags & kPieceFlag80))
            out.isLastChunk = diff == kFlagShift ? kLast : kNotLast;
        else
            out.isLastChunk = verdictOf(diff);
        m_log.DebugLvl(
            kTag, kDebugDump,
            "Computed diff on logical size for AF [%lu] LogicalOffSet [%lld] LogicalSize [%lld] SizeOnSource "
            "[%lld] Diff [%lld] isLastChunk [%lu]",
            static_cast<unsigned long>(out.archFileId), static_cast<long long>(out.logicalOffset),
            static_cast<long long>(in.logicalSize), m_source.logicalSize, diff,
            static_cast<unsigned long>(out.isLastChunk));
    } else {
        // Physical sizes are compared without the 128-byte allowance: 4096 so far plus 1024
        // against a source of 8192 gives -3072, so more chunks are to come.
        const long long sizeSoFar = reused ? second.physicalSizeOnChunkReuse : out.physicalOffset;
        const long long diff = sizeSoFar + static_cast<long long>(in.physicalSize) - m_source.physicalSize;
        out.isLastChunk = verdictOf(diff);
        m_log.DebugLvl(kTag, kDebugDump,
                       "Computed diff for AF [%lu] PhysicalOffSet [%lld] PhysicalSize [%lld] SizeOnSource [%lld] Diff "
                       "[%lld] isLastChunk [%lu]",
                       static_cast<unsigned long>(out.archFileId), static_cast<long long>(out.physicalOffset),
                       static_cast<long long>(in.physicalSize), m_source.physicalSize, diff,
                       static_cast<unsigned long>(out.isLastChunk));
    }
    if (out.isLastChunk == kBigger) reportBigger(in, out);
}

// Replaces the kBigger verdict with one the reply may carry. It does not touch the request's
// status: a destination that is too big can still be answered with success.
template <class Req>
void CloseChunkInfo<Req>::reportBigger(const Entry& in, CloseChunkInfoArchFileMsg_t& out) {
    const auto archFileId = static_cast<unsigned long>(in.archFileId),
               copy = static_cast<unsigned long>(m_req.archCopyId);
    m_log.debug(
        "The size of archFile [%lu] on destination copy [%lu] is bigger than that on source copy. Dest chunk [%lld]",
        archFileId, copy, static_cast<long long>(m_req.archChunkId));
    // Both differences are logged whichever was judged. They are worked out from the reply's
    // offsets, so for a reused chunk they can differ from the one compare() used.
    m_log.debug("Difference of physicalSize [%lld], Difference of logicalSize [%lld]",
                static_cast<long long>(in.physicalSize) + out.physicalOffset - m_source.physicalSize,
                static_cast<long long>(in.logicalSize) + out.logicalOffset - m_source.logicalSize);
    // With the flag set the file counts as complete despite its size, and no event is raised.
    if (m_req.flags & kIgnoreBigger) {
        m_log.debug("Ignoring this size difference.");
        out.isLastChunk = kLast;
        return;
    }
    MMDebug event;
    // The event's parameters go by position: archive file first, then copy.
    event << archFileId << copy;
    event.CriticalEvent(kEventDestinationBigger, static_cast<long long>(m_req.jobId), amhx::kCriticalEventFlags);
    out.isLastChunk = kNotLast;
}

}  // namespace

// The object lives for this one call; the request type given to the template decides the layout of
// the entries.
int ArchiveManagerHX::getCloseChunkInfo(ZKA_CloseChunk110Req_t* req) {
    return CloseChunkInfo<ZKA_CloseChunk110Req_t>(*this, *req).serve();
}

int ArchiveManagerHX::getCloseChunkInfo(ZKA_CloseChunk80Req_t* req) {
    return CloseChunkInfo<ZKA_CloseChunk80Req_t>(*this, *req).serve();
}

int ArchiveManagerHX::getCloseChunkInfo(ZKA_CloseChunk100Req_t* req) {
    return CloseChunkInfo<ZKA_CloseChunk100Req_t>(*this, *req).serve();
}
