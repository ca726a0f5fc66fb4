// The media of a restore to a point in time: the job that anchors the point
// (a subclient's newest backup job or index file before it), the jobs of its
// full backup cycle up to it, and the media of their archive files; for one
// subclient, or for each subclient of a backup set. For other server
// components, in process.
#include <algorithm>
#include <string>
#include <vector>

#include "Db/Proc/archFullCycleByJob.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/archFile.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ClientApplicationList.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/afilequeries/MediaOfArchFile.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::afilequeries;

namespace {
constexpr const char* kTagApp = "ArMgrHX::getMediaListForAppIdRestore";
constexpr const char* kTagRestore = "ArMgrHX::getMediaListForRestore";
constexpr uint64_t kNewest = 0x7FFFFFFF;

// Application types whose restore point is anchored by their newest backup
// job; every other type by its newest index archive file.
constexpr uint64_t kJobAnchoredTypes[] = {2, 3, 4, 16, 22, 23, 70, 80, 81};

bool jobAnchored(uint64_t appType) {
    return std::find(std::begin(kJobAnchoredTypes), std::end(kJobAnchoredTypes), appType) !=
           std::end(kJobAnchoredTypes);
}

struct Job {
    int jobId = 0;
    int quadrelId = 0;
};

// What one subclient's prediction gives: the number of entries appended, 0
// with nothing to predict, -1 on failure, or the positive code of a failed
// anchor look-up, which anchorFailed tells from a count.
struct AppPrediction {
    int result = 0;
    bool anchorFailed = false;
};

struct AppQuery {
    uint64_t copyPrecedence;
    uint64_t appType;
    uint64_t appId;
    uint64_t time;
    uint64_t flags;
};

// The newest backup job of the subclient that ended at or before the time:
// 0 with job, 100 when there is none, else the read's code.
int backupJobAnchor(ArchiveManagerHX& hx, const AppQuery& q, Job& job) {
    JMBkpStats stats(nullptr);
    stats.setIsolationType(amhx::kIsolationNoTran);
    // Catalogue times are 32-bit values.
    stats.setWhere("appId = %lld and servEndDate <= %d", amhx::idValue(q.appId), static_cast<int>(q.time));
    stats.setOrderBy("servEndDate DESC");
    int state = 0;
    const int rc = getNextRow(stats, &state, -1, 0);
    if (rc != zk::db::DB_OK) {
        hx.log().Debug(kTagApp, "%s", stats.getErrorStr(rc));
        return rc;
    }
    job = {stats.getDataPtr()->jobId, stats.getDataPtr()->quadrelId};
    stats.closeCursor();
    return zk::db::DB_OK;
}

// The job of the subclient's newest qualified index archive file before the
// time: 0 with job (found set), or the search's code.
int indexFileAnchor(ArchiveManagerHX& hx, const AppQuery& q, uint64_t time, Job& job, bool& found) {
    amhx::restorelookups::ArchFileByTimeInputs in;
    in.appId = q.appId;
    in.dataType = amhx::restorelookups::kIndexType;
    in.time = static_cast<long long>(time);
    in.copyPrecedence = q.copyPrecedence;
    in.includeAgedData = ArchiveManagerHX::getIncludeAgedDataOption();
    found = false;
    return amhx::restorelookups::forEachArchFileByTime(hx, kTagApp, in, [&](const ArchFileByTime_t& row) {
        job = {row.r_jobId, row.r_quadrelId};
        found = true;
        return false;
    });
}

void logNoIndexFile(ArchiveManagerHX& hx) { hx.log().Debug(kTagApp, "No media to predict for this appId."); }

// The anchor job by the application type: 0 with job, 100 when there is
// nothing to predict, else the look-up's code.
int anchorJob(ArchiveManagerHX& hx, const AppQuery& q, Job& job) {
    if (jobAnchored(q.appType)) return backupJobAnchor(hx, q, job);
    bool found = false;
    int rc;
    // Before a point in the past: first whether the subclient has a qualified index file at all.
    if (q.time != kNewest) {
        if ((rc = indexFileAnchor(hx, q, kNewest, job, found)) != zk::db::DB_OK) return rc;
        if (!found) {
            hx.log().Debug(kTagApp, "No qualified index archive file found for appId [%lu], beforetime [%d] and copy "
                           "[%ld].", static_cast<unsigned long>(q.appId), static_cast<int>(kNewest),
                           static_cast<long>(q.copyPrecedence));
            logNoIndexFile(hx);
            return zk::db::DB_NO_DATA;
        }
    }
    if ((rc = indexFileAnchor(hx, q, q.time, job, found)) != zk::db::DB_OK) return rc;
    if (!found) {
        hx.log().Debug(kTagApp, "No qualified index archive file found for appId [%lu], beforetime [%ld] and copy "
                       "[%ld].", static_cast<unsigned long>(q.appId), static_cast<long>(q.time),
                       static_cast<long>(q.copyPrecedence));
        logNoIndexFile(hx);
        return zk::db::DB_NO_DATA;
    }
    return zk::db::DB_OK;
}

void logFailure(ArchiveManagerHX& hx, const AppQuery& q, const char* what, int rc, const char* error) {
    hx.log().Debug(kTagApp, "AppId [%lu] copyPrec [%lu]: Failed to retrieve %s.", static_cast<unsigned long>(q.appId),
                   static_cast<unsigned long>(q.copyPrecedence), what);
    hx.log().Debug(kTagApp, "Error code: %d - %s", rc, error);
}

// Appends the media of the job's archive files: 0, or -1 after logging.
int appendJobMedia(ArchiveManagerHX& hx, const AppQuery& q, const Job& job, const MediaOptions& options,
                   std::vector<TMediaInfo>& list, int& count) {
    ArchFile files(nullptr);
    files.setIsolationType(amhx::kIsolationNoTran);
    files.setWhere("jobId = %d and quadrelId = %d", job.jobId, job.quadrelId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(files, &state, -1, 0)) == zk::db::DB_OK) {
        const ArchFile_t& file = *files.getDataPtr();
        std::string error;
        const int mediaRc = appendArchFileMedia(widened(file.id), widened(file.quadrelId), q.copyPrecedence, options,
                                                list, q.flags, count, error);
        if (mediaRc != zk::db::DB_OK) {
            hx.log().Debug(kTagApp, "ArchFile [%d] copyPrec [%lu]: Failed to retrieve media list.", file.id,
                           static_cast<unsigned long>(q.copyPrecedence));
            hx.log().Debug(kTagApp, "Error code: %d - %s", mediaRc, error.c_str());
            return -1;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    logFailure(hx, q, "archive files", rc, files.getErrorStr(rc));
    return -1;
}

AppPrediction predictAppRestore(ArchiveManagerHX& hx, const AppQuery& q, uint64_t* oldestJobId,
                                std::vector<TMediaInfo>* pMediaList) {
    const MediaOptions options{ArchiveManagerHX::getIncludeAgedDataOption(),
                               ArchiveManagerHX::getPreferMagneticOption(),
                               ArchiveManagerHX::getPreferAccessibleOption()};
    if (!pMediaList || !oldestJobId) {
        hx.log().Debug(kTagApp, "Input pointer *pMediaList or *oldestJobId is NULL");
        return {-1, false};
    }
    *oldestJobId = 0;
    Job anchor;
    const int anchorRc = anchorJob(hx, q, anchor);
    if (anchorRc == zk::db::DB_NO_DATA) return {0, false};
    if (anchorRc != zk::db::DB_OK) return {anchorRc, true};

    ArchFullCycleByJob cycle(nullptr);
    cycle.setIsolationType(amhx::kIsolationNoTran);
    cycle.setValues(anchor.jobId, anchor.quadrelId, 0);
    int count = 0;
    int state = 0;
    int rc;
    while ((rc = getNextRow(cycle, &state, -1, 0)) == zk::db::DB_OK) {
        const Job job{cycle.getDataPtr()->o_jobId, cycle.getDataPtr()->o_quadrelId};
        if (appendJobMedia(hx, q, job, options, *pMediaList, count) != 0) {
            cycle.closeCursor();
            return {-1, false};
        }
        if (job.jobId == anchor.jobId && job.quadrelId == anchor.quadrelId) {
            cycle.closeCursor();
            return {count, false};
        }
    }
    if (rc == zk::db::DB_NO_DATA) return {count, false};
    logFailure(hx, q, "cycles", rc, cycle.getErrorStr(rc));
    return {-1, false};
}
}  // namespace

int ArchiveManagerHX::getMediaListForAppIdRestore(uint64_t, uint64_t copyPrecedence, uint64_t appType, uint64_t appId,
                                                  uint64_t time, uint64_t* oldestJobId,
                                                  std::vector<TMediaInfo>* pMediaList, uint64_t flags) {
    return predictAppRestore(*this, {copyPrecedence, appType, appId, time, flags}, oldestJobId, pMediaList).result;
}

int ArchiveManagerHX::getMediaListForRestore(uint64_t, uint64_t copyPrecedence, uint64_t appType,
                                             uint64_t backupSetId, std::vector<uint64_t>* appIds, uint64_t time,
                                             uint64_t* oldestJobId, std::vector<TMediaInfo>* pMediaList,
                                             uint64_t flags) {
    if (!pMediaList || !oldestJobId) {
        log().DebugLvl(kTagRestore, kDebugDetail, "Input pointer *pMediaList or *oldestJobId is NULL");
        return -1;
    }
    *oldestJobId = 0;
    std::vector<uint64_t> subclients;
    if (!appIds) {
        std::vector<unsigned long> ids;
        std::vector<std::string> names;
        if (ClientApplicationList::getSubclientList(ids, names, static_cast<int>(appType), backupSetId, nullptr, 1) !=
            0) {
            log().Debug(kTagRestore, "BackupSetId [%lu] copyPrec [%lu]: Failed to get subclient list.",
                        static_cast<unsigned long>(backupSetId), static_cast<unsigned long>(copyPrecedence));
            return -1;
        }
        subclients.assign(ids.begin(), ids.end());
        appIds = &subclients;
    }
    int total = 0;
    for (uint64_t appId : *appIds) {
        // A failed anchor look-up gives a database code, not a count of media.
        const AppPrediction one =
            predictAppRestore(*this, {copyPrecedence, appType, appId, time, flags}, oldestJobId, pMediaList);
        if (one.result < 0 || one.anchorFailed) {
            log().Debug(kTagRestore, "AppId [%lu] copyPrec [%lu]: Failed to retrieve media list.",
                        static_cast<unsigned long>(appId), static_cast<unsigned long>(copyPrecedence));
            return -1;
        }
        total += one.result;
    }
    return total;
}
