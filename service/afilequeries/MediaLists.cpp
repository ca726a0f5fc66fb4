// The media of jobs on policy copies, of a restore's selection and of a
// storage-policy copy's media groups, for other server components.
#include <string>

#include "Db/Proc/archViewMediaByJobCopy.h"
#include "Db/Proc/archViewMediaForRestore.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/MediaListRecords.h"

namespace {
constexpr const char* kTag = "ArMgrHX::getMediaListByJobCopy";
constexpr int kFailed = -1;

// Appends one element per row of the procedure, numbering each medium within
// its run of rows of one media group (5, 5, 7, 5 give 1, 2, 1, 1). The fetch
// result that ended the rows: 100, or an error.
template <class Proc>
int appendMedia(Proc& proc, GetMediaListByJobCopyRet_t* ret) {
    int state = 0;
    int rc;
    int64_t previousGroup = 0;
    int64_t seq = 0;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        const auto& row = *proc.getDataPtr();
        seq = (state > 1 && row.mediaGroupId == previousGroup) ? seq + 1 : 1;
        previousGroup = row.mediaGroupId;
        GetMediaListByJobCopyEl_t el;
        el.mediaId = row.mediaId;
        el.guiAttributes = row.guiAttributes;
        el.locationId = row.locationId;
        el.locationType = row.locationType;
        el.mediaGroupId = row.mediaGroupId;
        el.streamNumber = row.streamNumber;
        el.copyId = row.copyId;
        el.seqInMediaGroup = seq;
        el.uniqueId = row.uniqueId;
        el.barCode = row.barCode;
        el.location = row.location;
        el.policyName = row.policyName;
        el.copyName = row.copyName;
        ret->media.push_back(std::move(el));
    }
    return rc;
}
}  // namespace

int ArchiveManagerHX::getMediaListByJobCopy(GetMediaListByJobCopyArgs_t* args, GetMediaListByJobCopyRet_t* ret) {
    if (!args || !ret || (args->numbers[2] == 0 && args->numbers[3] == 0 && args->selection.empty())) {
        log().Debug(kTag, "Invalid input parameters.");
        return kFailed;
    }
    // A job, deployment, copy or policy too wide for its column names no medium.
    const auto ids = amhx::columns32(args->numbers[0], args->numbers[1], args->numbers[2], args->numbers[3]);
    if (!ids) return 0;
    ArchViewMediaByJobCopy proc(nullptr);
    int includeAgedData = static_cast<int>(args->includeAgedData);
    if (includeAgedData == -1) includeAgedData = getIncludeAgedDataOption();
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], includeAgedData, args->selection.c_str());
    const int rc = appendMedia(proc, ret);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug(kTag, "DB error: %d - %s", rc, proc.getErrorStr(rc));
    return kFailed;
}

int ArchiveManagerHX::getMediaListForRestoreJob(const std::string& selection, GetMediaListByJobCopyRet_t* ret) {
    if (!ret || selection.empty()) {
        log().Debug(kTag, "Invalid input parameters.");
        return kFailed;
    }
    ArchViewMediaForRestore proc(nullptr);
    proc.setValues(selection.c_str());
    const int rc = appendMedia(proc, ret);
    // The caller takes what was listed: a read that fails part-way still answers 0.
    if (rc != zk::db::DB_NO_DATA) log().Debug(kTag, "DB error: %d - %s", rc, proc.getErrorStr(rc));
    return 0;
}

int ArchiveManagerHX::getMediaListByAGC(GetMediaListByAGCArgs_t* args, GetMediaListByAGCRet_t* ret, int option) {
    const auto copyId = amhx::column32(static_cast<uint64_t>(args->copyId));
    if (!copyId) return 0;  // a copy too wide for its column has no media
    MMS2GetMediaListByMediaGroup proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(0, *copyId, static_cast<int>(args->selection), option);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        MMS2GetMediaListByMediaGroup_t row = *proc.getDataPtr();
        row.o_Attributes = row.o_guiAttributes;
        ret->media.push_back(row);
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArcMgrHX::getMediaListByAGC", "Error retrieving the media list for AGC [%lu]: [%s]",
                static_cast<unsigned long>(args->copyId), proc.getErrorStr(rc));
    return amhx::kStatusFailed;
}
