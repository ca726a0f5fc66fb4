// One page of the aged archive files of a content-indexing cloud, in process
// and as request 0x0D000189.
#include <climits>
#include <vector>

#include "Db/Proc/archGetContentIndexingAgedFiles.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "catalog/values/ExtraChunkAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/snapchecks/ContentIndexMsgs.h"

namespace {
constexpr const char* kTag = "ArMgrHX::getContentIndexingAgedFiles";
constexpr int kStatusDataAgingDisabled = 20134;
// The procedure hands "data aging disabled" back as a row whose pruneType
// holds this status, the other columns 0; it comes before any real row.
using archmgr::catalog::values::kDataAgingDisabled;

enum class AgedRow { File, NotSolr, AgingDisabled };

AgedRow kindOf(const ArchGetContentIndexingAgedFiles_t& row) {
    if (row.o_pruneType == kDataAgingDisabled && row.o_archFileId == 0) return AgedRow::AgingDisabled;
    if (row.o_archFileId == 0 && row.o_quadrelNum == 0 && row.o_pruneType == 0) return AgedRow::NotSolr;
    return AgedRow::File;
}
}  // namespace

int ArchiveManagerHX::getContentIndexingAgedFiles(ZKA_GetContentIndexingAgedFilesReq_t* req,
                                                  std::vector<ZKA_ContentIndexingAgedFileInfo_t>& agedFiles) {
    const auto cloudId = static_cast<unsigned long>(req->cloudId);
    if (diagnosticLogging > 0) log().Debug(kTag, "Enter");
    // A cloud too wide for its column is no Solr cloud; no archive file id lies
    // above one too wide for its column. Neither is ever read as its low half.
    const auto cloud = amhx::column32(req->cloudId);
    if (!cloud) {
        log().Debug(kTag, "The CloudId [%lu] does not belong to a Solr cloud", cloudId);
        return amhx::kStatusFailed;
    }
    const auto lastArchiveFileId = amhx::column32(req->lastArchiveFileId);
    if (!lastArchiveFileId) return amhx::kStatusSuccess;
    // A page larger than the input holds asks for as many rows as it holds.
    const int maxRows = amhx::column32(req->maxRows).value_or(INT32_MAX);
    ArchGetContentIndexingAgedFiles files(nullptr);
    files.setValues(*cloud, *lastArchiveFileId, maxRows, 0);
    int result = amhx::kStatusSuccess;
    const int rc = amhx::visitRows(files, [&](const ArchGetContentIndexingAgedFiles_t& row) {
        switch (kindOf(row)) {
            case AgedRow::AgingDisabled:
                log().Debug(kTag,
                            "Erroring out for getting aged CI files since Data Aging activity is disabled ... "
                            "Cloud Id [%lu].",
                            cloudId);
                result = kStatusDataAgingDisabled;
                return false;
            case AgedRow::NotSolr:
                log().Debug(kTag, "The CloudId [%lu] does not belong to a Solr cloud", cloudId);
                result = amhx::kStatusFailed;
                return false;
            case AgedRow::File:
                agedFiles.push_back({row.o_archFileId, row.o_quadrelNum, row.o_cloudId, row.o_clientId, row.o_appId,
                                     row.o_pruneType});
                return true;
        }
        return true;
    });
    if (result != amhx::kStatusSuccess) return result;
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag, "[%s]", files.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (diagnosticLogging > 0)
        log().Debug(kTag, "Exiting with success, found information for [%lu] archfiles",
                    static_cast<unsigned long>(agedFiles.size()));
    return amhx::kStatusSuccess;
}

int ArchiveManagerHX::getContentIndexingAgedFiles(ZKA_GetContentIndexingAgedFilesReq_t* req) {
    constexpr const char* kHandlerTag = "AMHX::getContentIndexingAgedFiles";
    const bool detail = diagnosticLogging > 0;
    if (detail)
        log().Debug(kHandlerTag, "Req received. cloudId: [%lu] lastArchiveFileId: [%lu], MaxRows: [%lu]",
                    static_cast<unsigned long>(req->cloudId), static_cast<unsigned long>(req->lastArchiveFileId),
                    static_cast<unsigned long>(req->maxRows));
    std::vector<ZKA_ContentIndexingAgedFileInfo_t> agedFiles;
    const int rc = getContentIndexingAgedFiles(req, agedFiles);
    if (detail)
        log().Debug(kHandlerTag, "getContentIndexingAgedFiles received data for [%lu] archfiles from db",
                    static_cast<unsigned long>(agedFiles.size()));
    // A failure sends nothing of what was collected before it.
    if (rc != amhx::kStatusSuccess) agedFiles.clear();
    ZKA_GetContentIndexingAgedFilesResp_t reply;
    reply.status = rc;
    reply.count = static_cast<uint32_t>(agedFiles.size());
    reply.agedFiles = agedFiles.empty() ? nullptr : agedFiles.data();
    if (detail) log().Debug(kHandlerTag, "Responding with data");
    sendRequestReply(&reply, sizeof(reply));
    return amhx::kStatusSuccess;
}
