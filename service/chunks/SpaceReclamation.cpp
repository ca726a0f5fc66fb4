// Hands the archive files of a space-reclamation job to the catalogue, as one
// document in one procedure call.
//
// Its retry loop is its own: only lock time-outs (1011, 1012) and a busy
// catalogue (1025) are tried again, the bound counts attempts (bound 3: at
// most three runs; bound 0 still runs once), and every failed attempt of
// those codes is followed by a pause of 10 to 15 seconds, the last one too.
#include <algorithm>
#include <array>
#include <string>

#include "Db/Proc/ArchPopulateSpaceReclamationArchFiles.h"
#include "catalog/access/RetryRule.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/XmlElementList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "service/chunks/SpaceReclamationMsgs.h"

namespace {

using zk::db::DB_OK;

constexpr const char* kTag = "AMHX::populateSpaceReclamationArchFiles";
constexpr std::array<int, 3> kRetriedCodes = {1011, 1012, zk::db::DB_BUSY};
constexpr uint64_t kPauseMillis = 10'000;
constexpr uint32_t kPauseSpreadMillis = 5'000;
constexpr int kRefused = -1;  // an attempt's code for a refusal that is not tried again

std::string archFileListDocument(const ArchFileKeyMsg_t* afiles, uint32_t count) {
    amhx::XmlElementList document("AFileList");
    for (uint32_t i = 0; i < count; ++i)
        document.add("AFile", {{"archFileId", std::to_string(afiles[i].archFileId)},
                               {"quadrelId", std::to_string(afiles[i].quadrelId)}});
    return document.document();
}

// One run of the procedure: 0 done, the failed fetch's code, or kRefused.
int populateOnce(EvDebug& log, const ZKA_SpaceReclamationAFPopulateReq_t& req, const std::string& document) {
    ArchPopulateSpaceReclamationArchFiles proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(req.reclamationJobWord1, req.reclamationJobWord2, req.flags, document.c_str());
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != DB_OK) {
        log.Debug(kTag,
                  "ArchPopulateSpaceReclamationArchFiles failed with error [%d/%s] for spaceReclamationJob [%d/%d] and "
                  "input archive files[%s], flags [%lld]",
                  rc, proc.getErrorStr(rc), req.reclamationJobWord1, req.reclamationJobWord2, document.c_str(),
                  static_cast<long long>(req.flags));
        return rc;
    }
    if (const int retCode = proc.getDataPtr()->r_retCode; retCode != 0) {
        log.Debug(kTag, "ArchPopulateSpaceReclamationArchFiles returned error[%d]", retCode);
        return kRefused;
    }
    return DB_OK;
}

bool retried(int code) { return std::find(kRetriedCodes.begin(), kRetriedCodes.end(), code) != kRetriedCodes.end(); }

// 0 populated, 2 not.
int64_t populate(ArchiveManagerHX& hx, const ZKA_SpaceReclamationAFPopulateReq_t& req, const std::string& document) {
    const int maxRetry = amhx::getArchiveDBMaxRetryTimes();
    for (int retryCount = 0;;) {
        const int rc = populateOnce(hx.log(), req, document);
        if (rc == DB_OK) return amhx::kStatusSuccess;
        if (!retried(rc)) return amhx::kStatusFailed;
        hx.log().Debug(kTag, "ArchPopulateSpaceReclamationArchFiles retryCount [%d] maxRetry [%d]", retryCount,
                       maxRetry);
        zk::seams::sleepMillis(kPauseMillis + zk::seams::randomDraw() % kPauseSpreadMillis);
        if (++retryCount >= maxRetry) return amhx::kStatusFailed;
    }
}

}  // namespace

int ArchiveManagerHX::populateSpaceReclamationArchFiles(ZKA_SpaceReclamationAFPopulateReq_t* req) {
    ZKA_SpaceReclamationAFPopulateResp_t reply;
    if (req->count > 0 && !req->afiles) {
        log().Debug(kTag, "Refused a list of [%u] archive files without entries for spaceReclamationJob [%d/%d]",
                    req->count, req->reclamationJobWord1, req->reclamationJobWord2);
        reply.status = amhx::kStatusFailed;
    } else {
        const std::string document = archFileListDocument(req->afiles, req->count);
        const std::string line = zk::log::format(
            "Request to populate space reclamation archive files for spaceReclamationJob [%d/%d], archive files [%s], "
            "flags [%lld]",
            req->reclamationJobWord1, req->reclamationJobWord2, document.c_str(), static_cast<long long>(req->flags));
        if (diagnosticLogging > 0)
            log().Debug(kTag, "%s", line.c_str());
        else
            log().DebugLvl(kTag, kDebugDetail, "%s", line.c_str());
        reply.status = populate(*this, *req, document);
    }
    if (sendRequestReply(&reply, sizeof(reply)) != 1) {
        log().Debug(kTag, "Error sending response error [%d]", static_cast<int>(reply.status));
        return amhx::kStatusReplyNotSent;
    }
    return static_cast<int>(reply.status);
}
