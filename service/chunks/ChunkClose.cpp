// The close and commit of a chunk: the pieces of archive files that it holds,
// their silo volumes and dedup sub-store statistics go to the catalogue as
// row lists in one transaction, which archChunkClose commits; the chunk is
// then read back to see that the commit took. Lock time-outs and deadlocks
// run the whole transaction again. Job tokens are checked but never logged.
#include "service/chunks/ChunkClose.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>

#include "Db/Cursor/archChunkCloseCursor.h"
#include "Db/Cursor/archFileSiloVolumeAddCursor.h"
#include "Db/Cursor/archFileSubStoreInfoAddCursor.h"
#include "Db/Proc/archIsCloudLaptopClientAF.h"
#include "Db/Tbl/archChunk.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "catalog/access/RowList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/seams/Seams.h"

namespace amhx::chunks {
namespace {

using zk::db::DB_OK;

constexpr int kStatusSubStoreRefused = 129;
constexpr int kStatusTokenRefused = 142;
constexpr long long kSubStoreRefused = -1;
constexpr size_t kStoredKeySize = 128;  // the stored hardware key, its ending zero included
constexpr const char* kSeparator = " UNION ALL\n";
constexpr const char* kMaskedToken = "*****";

// Piece flags and the archive-file-copy flags they give.
struct FlagMapping {
    uint64_t pieceBit;
    int copyFlags;
    bool version110Only;
};
constexpr std::array kFlagMappings = {
    FlagMapping{0x4, 0x4, false},   FlagMapping{0x10, 0x14, false}, FlagMapping{0x1, 0x1, false},
    FlagMapping{0x80, 0x80, false}, FlagMapping{0x4000, 0x4000, true}, FlagMapping{0x20, 0x20, false},
    FlagMapping{0x200, 0x200, false},
};
constexpr int kSharedChunkFlag = 0x40;  // the chunk holds pieces of several archive files

// The close as it goes: the request, what the checks before the transaction
// worked out (the pieces' summed sizes, the hardware key in its stored form),
// the retries.
struct Close {
    ArchiveManagerHX& hx;
    const Request& req;
    const char* tag;
    long long physicalSum = 0;
    long long logicalSum = 0;
    char keyText[kStoredKeySize] = "";
    int retryCount = 0;

    bool version110() const { return req.form == Form::Version110 || req.form == Form::InProcess; }
    unsigned long copy() const { return static_cast<unsigned long>(req.archCopyId); }
    long long chunk() const { return req.archChunkId; }
    template <class... Args>
    void log(const char* format, Args... args) const {
        if constexpr (sizeof...(Args) == 0)
            hx.log().DebugJob(tag, static_cast<long long>(req.jobId), "%s", format);
        else
            hx.log().DebugJob(tag, static_cast<long long>(req.jobId), format, args...);
    }
};

// One transaction attempt's state.
struct Attempt {
    DBtran tran;
    int now = 0;
    unsigned long long siloTotal = 0;
    unsigned long long subStoreTotal = 0;
    bool accepted = false;
    bool rejected = false;
    std::set<std::string> rejectedTokens;

    bool skipped(const Piece& p) const { return p.token && p.jobId != 0 && rejectedTokens.count(p.token) != 0; }
};

// How an attempt ended: a status, and whether the retry rule runs it again.
struct Outcome {
    int status;
    bool retry;
};

int copyFlagsOf(const Close& c, const Piece& p) {
    int flags = 0;
    for (const FlagMapping& m : kFlagMappings)
        if ((p.flags & m.pieceBit) != 0 && (!m.version110Only || c.version110())) flags |= m.copyFlags;
    if (c.req.pieces.count > 1) flags |= kSharedChunkFlag;
    return flags;
}

void rollback(const Close& c, Attempt& a, bool quiet = false) {
    if (int rc = a.tran.rollbackTran(); rc != DB_OK && !quiet)
        c.log("Error rolling back transaction for archChunkId [%lld]: %s", c.chunk(), a.tran.getErrorStr(rc));
}

// The fetch's code, else the call's retVal.
template <class Cursor>
int callResult(Cursor& cursor) {
    const int rc = getOneRow(cursor, false, -1, 0);
    return rc != DB_OK ? rc : cursor.getDataPtr()->retVal;
}

// ---- Job tokens ----

bool cloudLaptopFile(const Close& c, const Piece& p) {
    // A file id too wide for its column names no file, so no cloud client's.
    const auto ids = amhx::columns32(p.archFileId, c.req.quadrelId);
    if (c.req.form != Form::InProcess || !ids) return false;
    ArchIsCloudLaptopClientAF proc(nullptr);
    proc.setValues((*ids)[0], (*ids)[1]);
    return getOneRow(proc, false, -1, 0) == DB_OK && proc.getDataPtr()->o_IsCloudLaptopClientAF != 0;
}

// Whether the piece goes into the list; a token that fails its check is
// remembered for the attempt and logged once, masked.
bool takes(const Close& c, Attempt& a, const Piece& p) {
    if (!c.version110() || !p.token || p.jobId == 0) {
        a.accepted = true;
        return true;
    }
    if (a.rejectedTokens.count(p.token)) return false;
    std::string error;
    if (ZKManageDBForJM::isTokenValid(p.jobId, p.token, error, kLocalDeployment)) {
        a.accepted = true;
        return true;
    }
    if (cloudLaptopFile(c, p)) {
        c.log("Ignored Invalid token [%s] for the close chunk message for job [%lu] because this belongs to cloud "
              "laptop. ",
              kMaskedToken, static_cast<unsigned long>(p.jobId));
        return true;
    }
    a.rejectedTokens.insert(p.token);
    c.log("Invalid token [%s] for the close chunk message for job [%lu]. Error [%s]", kMaskedToken,
          static_cast<unsigned long>(p.jobId), error.c_str());
    a.rejected = true;
    return false;
}

// ---- The archive-file list ----

void addFileRow(const Close& c, amhx::RowListCall& call, const Piece& p) {
    call.add({p.archFileId, p.physicalOffset, p.logicalOffset, p.physicalSize, p.logicalSize, 0, p.primaryObjects,
              p.secondaryObjects, p.primaryObjSize, p.secondaryObjSize, p.primaryMetaDataSize, p.secondaryMetaDataSize,
              0, p.isLastChunk != 0 ? 1 : 0, copyFlagsOf(c, p), 0, p.unCompSize});
}

Outcome sendFiles(const Close& c, Attempt& a, const std::array<int, 4>& ids) {
    const auto [quadrelId, volumeId, archCopyId, mediaAgentId] = ids;
    amhx::RowListCall call(kSeparator);
    uint32_t next = 0;
    do {
        for (; next < c.req.pieces.count && !call.full(); ++next) {
            const Piece p = c.req.pieces[next];
            if (!takes(c, a, p)) continue;
            addFileRow(c, call, p);
            a.siloTotal += p.siloVolumeCount;
            a.subStoreTotal += p.subStoreCount;
        }
        if (a.rejected && !a.accepted) {
            rollback(c, a);
            return {kStatusTokenRefused, false};
        }
        const int lastCall = next >= c.req.pieces.count ? 1 : 0;
        ArchChunkCloseCursor cursor(&a.tran);
        cursor.setValues(call.firstCall(), call.text().c_str(), lastCall, c.chunk(), quadrelId, volumeId,
                         static_cast<int>(c.req.fileMarkerNo), a.now, static_cast<int>(c.req.version), c.physicalSum,
                         c.logicalSum, static_cast<int>(c.req.writeTime), static_cast<int>(c.req.flags), c.keyText,
                         archCopyId, mediaAgentId);
        const int rc = callResult(cursor);
        if (rc != DB_OK) {
            rollback(c, a, c.req.form == Form::Version80);
            if (rc < 0)
                c.log("Failed to update archive files in chunk [%lld] copy [%lu] retryCount [%d] SP RetCode [%d]: \n%s",
                      c.chunk(), c.copy(), c.retryCount, rc, call.text().c_str());
            else
                c.log("Failed to update archive files in chunk [%lld] copy [%lu] retryCount [%d]: \n%s\n%s", c.chunk(),
                      c.copy(), c.retryCount, call.text().c_str(), cursor.getErrorStr(rc));
            return {amhx::kStatusFailed, zk::db::isRetryable(rc)};
        }
        if (ArchiveManagerHX::diagnosticLogging > 0)
            c.log("Updating archive files in chunk [%lld] copy [%lu] : \n%s", c.chunk(), c.copy(), call.text().c_str());
        call.sent();
    } while (next < c.req.pieces.count);
    return {amhx::kStatusSuccess, false};
}

// ---- The silo-volume and sub-store lists ----

// What tells the two lists apart.
struct SideList {
    uint32_t (*count)(const Piece& p);
    void (*addRow)(const Close& c, amhx::RowListCall& call, const Piece& p, uint32_t index);
    // One call of the list's cursor: the fetch's code or retVal, and the database text.
    int (*send)(Attempt& a, const amhx::RowListCall& call, int lastCall, int quadrelId, std::string& error);
    unsigned long long Attempt::*total;
    const char* countLine;
    const char* failedLine;
    const char* updatedLine;
    bool refusesOnMinusOne;
};

template <class Cursor>
int sendSide(Attempt& a, const amhx::RowListCall& call, int lastCall, int quadrelId, std::string& error) {
    Cursor cursor(&a.tran);
    cursor.setValues(call.firstCall(), call.text().c_str(), lastCall, quadrelId);
    const int rc = callResult(cursor);
    if (rc != DB_OK) error = cursor.getErrorStr(rc);
    return rc;
}

const SideList kSilo{
    [](const Piece& p) { return p.siloVolumeCount; },
    [](const Close&, amhx::RowListCall& call, const Piece& p, uint32_t i) {
        const CloseChunkSiloVolumeMsg_t& s = p.siloVolumes[i];
        call.add({p.archFileId, s.siloVolumeId, s.lastSiloChunkId, s.flags});
    },
    &sendSide<ArchFileSiloVolumeAddCursor>,
    &Attempt::siloTotal,
    "Failed to update archFileSiloVolume[Incorrect Silo Count] for chunk [%lld] copy [%lu] retryCount [%d]: \n%s",
    "Failed to update archFileSiloVolume for chunk [%lld] copy [%lu] retryCount [%d]: \n%s\n%s",
    "Updating archive files [archFileSiloVolume] in chunk [%lld] copy [%lu] : \n%s",
    false,
};

const SideList kSubStores{
    [](const Piece& p) { return p.subStoreCount; },
    [](const Close& c, amhx::RowListCall& call, const Piece& p, uint32_t i) {
        const CloseChunkSubStoreMsg_t& s = p.subStores[i];
        call.add({p.archFileId, c.req.quadrelId, 0, s.SIDBSubStoreId, s.primaryObjects, s.secondaryObjects, s.flags});
    },
    &sendSide<ArchFileSubStoreInfoAddCursor>,
    &Attempt::subStoreTotal,
    "Failed to update archFileSubStoreInfo [Incorrect substore info count] for chunk [%lld] copy [%lu] retryCount "
    "[%d]: \n%s",
    "Failed to update archFileSubStoreInfo for chunk [%lld] copy [%lu] retryCount [%d]: \n%s\n%s",
    "Updating archive files [archFileSubStoreInfo] in chunk [%lld] copy [%lu] : \n%s",
    true,
};

// Whether a piece from index on still has rows of the list to send.
bool rowsFrom(const Close& c, const Attempt& a, const SideList& list, uint32_t index) {
    for (; index < c.req.pieces.count; ++index) {
        const Piece p = c.req.pieces[index];
        if (list.count(p) != 0 && !a.skipped(p)) return true;
    }
    return false;
}

// The rows of the pieces that went into the archive-file list, 20 a call and
// never two pieces in one call. The last call is the one after which no row
// is left, so the procedure runs even if a count went astray.
Outcome sendSideList(const Close& c, Attempt& a, const SideList& list, int quadrelId) {
    const unsigned long long total = a.*list.total;
    if (total == 0) return {amhx::kStatusSuccess, false};
    amhx::RowListCall call(kSeparator);
    unsigned long long sent = 0;
    for (uint32_t index = 0; index < c.req.pieces.count; ++index) {
        const Piece p = c.req.pieces[index];
        if (list.count(p) == 0 || a.skipped(p)) continue;
        for (uint32_t row = 0; row < list.count(p);) {
            for (; row < list.count(p) && !call.full(); ++row) list.addRow(c, call, p, row);
            sent += call.rows();
            if (sent > total) {
                rollback(c, a);
                c.log(list.countLine, c.chunk(), c.copy(), c.retryCount, call.text().c_str());
                return {amhx::kStatusFailed, false};
            }
            const int lastCall = row >= list.count(p) && !rowsFrom(c, a, list, index + 1) ? 1 : 0;
            std::string error;
            const int rc = list.send(a, call, lastCall, quadrelId, error);
            if (rc == kSubStoreRefused && list.refusesOnMinusOne) {
                rollback(c, a);
                c.log("Failed to update archFileSubStoreInfo for chunk [%lld] copy [%lu] retryCount [%d] SP RetCode "
                      "[%d]: \n%s",
                      c.chunk(), c.copy(), c.retryCount, rc, call.text().c_str());
                return {kStatusSubStoreRefused, false};
            }
            if (rc != DB_OK) {
                rollback(c, a);
                c.log(list.failedLine, c.chunk(), c.copy(), c.retryCount, call.text().c_str(), error.c_str());
                return {amhx::kStatusFailed, zk::db::isRetryable(rc)};
            }
            if (ArchiveManagerHX::diagnosticLogging > 0)
                c.log(list.updatedLine, c.chunk(), c.copy(), call.text().c_str());
            call.sent();
        }
    }
    return {amhx::kStatusSuccess, false};
}

// ---- Commit and read-back ----

void logCommitted(const Close& c) {
    const auto vol = static_cast<unsigned long>(c.req.volumeId), qd = static_cast<unsigned long>(c.req.quadrelId);
    switch (c.req.form) {
        case Form::Version80:
            c.log("Cmt Chnk[%lld] cop[%lu] vol[%lu] qDId [%lu] retCnt [%d]", c.chunk(), c.copy(), vol, qd, c.retryCount);
            break;
        case Form::Version100:
            c.log("Cmt Chnk[%lld] cop[%lu] vol[%lu] qD[%lu] retCnt[%d]", c.chunk(), c.copy(), vol, qd, c.retryCount);
            break;
        case Form::Version110:
            c.log("Cmt Chnk[%lld] cop[%lu] vol[%lu] QD[%lu] retCnt [%d]", c.chunk(), c.copy(), vol, qd, c.retryCount);
            break;
        case Form::InProcess:
            c.log("Cmt Chnk[%lld] cop[%lu] vol[%lu] qD[%lu] retCnt [%d]", c.chunk(), c.copy(), vol, qd, c.retryCount);
            break;
    }
}

// The chunk as the catalogue now holds it, under the request's deployment (a
// request that names none means this catalogue's own, where the chunk was
// registered); lock time-outs are read again.
int verifyCommitted(const Close& c, int quadrelId) {
    const int deployment = quadrelId != 0 ? quadrelId : kLocalDeployment;
    ArchChunk chunk(nullptr);
    const int rc = amhx::runWithRetries(amhx::lockTimeoutRule(&amhx::getArchiveDBMaxRetryTimes), [&](int) {
        chunk.setIsolationType(amhx::kIsolationNoTran);
        chunk.setWhere("id = %lld AND quadrelId = %d", c.chunk(), deployment);
        const int read = getOneRow(chunk, false, -1, 0);
        if (read != DB_OK)
            c.log("Error retrieving record for archChunkId [%lld] QuadrelId [%lu]: [%s]", c.chunk(),
                  static_cast<unsigned long>(deployment), chunk.getErrorStr(read));
        return read;
    });
    if (rc != DB_OK) return amhx::kStatusFailed;
    if (c.req.validate && chunk.getDataPtr()->physicalSize == 0) {
        c.log("Chunk Commit failed for archChunkId [%lld] QuadrelId [%lu]: but did not receive any error from database",
              c.chunk(), static_cast<unsigned long>(c.req.quadrelId));
        return amhx::kStatusFailed;
    }
    logCommitted(c);
    return amhx::kStatusSuccess;
}

Outcome runAttempt(const Close& c, const std::array<int, 4>& ids) {
    Attempt a;
    a.now = static_cast<int>(zk::seams::nowSeconds());
    if (int rc = a.tran.startTran(); rc != DB_OK) {
        if (c.version110())
            c.log("Error starting transaction: %s", a.tran.getErrorStr(rc));
        else
            c.log("Error starting transaction for archChunkId [%lld]: %s", c.chunk(), a.tran.getErrorStr(rc));
        return {amhx::kStatusFailed, false};
    }
    if (Outcome step = sendFiles(c, a, ids); step.status != amhx::kStatusSuccess) return step;
    if (Outcome step = sendSideList(c, a, kSilo, ids[0]); step.status != amhx::kStatusSuccess) return step;
    if (Outcome step = sendSideList(c, a, kSubStores, ids[0]); step.status != amhx::kStatusSuccess) return step;
    if (int rc = a.tran.commitTran(false); rc != DB_OK) {
        c.log("Error commiting transaction for archChunkId [%lld]: %s", c.chunk(), a.tran.getErrorStr(rc));
        return {amhx::kStatusFailed, false};
    }
    return {amhx::kStatusSuccess, false};
}

// Attempts until one ends without a retryable failure or the bound is spent;
// every retryable failure pauses first, the last one too.
int runAttempts(Close& c, const std::array<int, 4>& ids) {
    int bound = -1;  // read at the first retryable failure
    for (;; ++c.retryCount) {
        const Outcome outcome = runAttempt(c, ids);
        // Read back once the attempt has given its connection back: the read
        // then takes that connection again, whose pages the commit left warm,
        // rather than another whose cache every commit since has made stale.
        if (!outcome.retry)
            return outcome.status == amhx::kStatusSuccess ? verifyCommitted(c, ids[0]) : outcome.status;
        if (bound < 0) bound = std::max(amhx::getArchiveDBMaxRetryTimes(), 0);
        zk::seams::sleepMillis(10'000 + zk::seams::randomDraw() % 5'000);
        if (c.retryCount >= bound) return amhx::kStatusFailed;
    }
}

// ---- Before the transaction ----

// The hardware key in its stored form into keyText: 0, or the status.
int storeHardwareKey(Close& c) {
    const Request& r = c.req;
    if (!r.hwEncKey || !*r.hwEncKey) return amhx::kStatusSuccess;
    if (!r.mediaAgentHostName || !*r.mediaAgentHostName) {
        c.log("NULL or empty MA network host name passed.");
        return amhx::kStatusNoHostName;
    }
    AMEncryption enc(c.hx.inProcess() ? 1 : 0, &c.hx.log());
    std::string password;
    if (enc.getClientNetPassword(r.mediaAgentHostName, password, true) != 0) {
        c.log("Failed to retrieve network password for client %s.", r.mediaAgentHostName);
        return amhx::kStatusFailed;
    }
    // A stored form that does not fit its buffer is refused, never cut.
    if (AMEncryption::EncryptedKeyToDbKey(password.c_str(), r.hwEncKey, c.keyText, sizeof(c.keyText)) != 0) {
        c.keyText[0] = '\0';
        c.log("Failed to store hwEncKey. Chunk[%lld]", c.chunk());
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}

// The next chunk id the request asks for: 0 when none, else the id or, when
// none could be had, a status of 2 in reply.
void drawNextChunk(const Close& c, ZKA_CloseChunkResp_t& reply, bool committedAllowed) {
    const Request& r = c.req;
    if (r.nextChunkIdMode == 0) return;
    reply.nextChunkId =
        committedAllowed && r.nextChunkIdMode == 2
            ? c.hx.getNextCommittedChunkId(static_cast<long long>(r.jobId), r.archChunkId,
                                           static_cast<int>(r.mediaAgentId), r.mediaAgentHostName, 0, 0, 0, 0)
            : c.hx.getNextChunkID();
    if (reply.nextChunkId <= 0) {
        reply.nextChunkId = 0;
        reply.status = amhx::kStatusFailed;
        c.log("Failed to generate nextArchChunkID, chunk [%lld].", c.chunk());
    }
}

const char* tagOf(Form form) { return form == Form::Version110 ? "AMHX::closeChnk" : "AMHX::closeChunk"; }

}  // namespace

ZKA_CloseChunkResp_t close(ArchiveManagerHX& hx, const Request& request) {
    Close c{hx, request, tagOf(request.form)};
    ZKA_CloseChunkResp_t reply;
    if (request.archChunkId <= 0) {
        c.log("Invalid chunk ID [%lld]", request.archChunkId);
        reply.status = amhx::kStatusFailed;
        return reply;
    }
    for (uint32_t i = 0; i < request.pieces.count; ++i) {
        const Piece p = request.pieces[i];
        c.physicalSum += p.physicalSize;
        c.logicalSum += p.logicalSize;
    }
    if (request.validate && c.physicalSum <= 0) {
        c.log("Ignore chunk [%lld]. Total physicalSize [%lld] or logicalSize [%lld] is invalid", request.archChunkId,
              c.physicalSum, c.logicalSum);
        drawNextChunk(c, reply, false);
        return reply;
    }
    // Ids too wide for their columns would commit some other chunk's rows.
    const auto ids = amhx::columns32(request.quadrelId, request.volumeId, request.archCopyId, request.mediaAgentId);
    if (!ids) {
        c.log("Invalid ids for chunk [%lld]: an id does not fit its column", request.archChunkId);
        reply.status = amhx::kStatusFailed;
        return reply;
    }
    if ((reply.status = storeHardwareKey(c)) != amhx::kStatusSuccess) return reply;
    if ((reply.status = runAttempts(c, *ids)) != amhx::kStatusSuccess) return reply;
    drawNextChunk(c, reply, c.version110());
    return reply;
}

}  // namespace amhx::chunks
