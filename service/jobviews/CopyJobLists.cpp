// The job lists of a policy copy: the jobs of the copy's own view (or of its
// extended-retention view), one element per run of rows of one job, with the
// copy's and policy's names, the size on media and the size still to be
// copied, and on request three side lists keyed by job: the copies that still
// wait for the job, the media that hold it and its archive checks. Only reads,
// outside any transaction.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Db/Cursor/archCheckHistoryByCopy.h"
#include "Db/Cursor/archCopyByToBeCopiedJob.h"
#include "Db/Cursor/archMediaPerJobByCopy.h"
#include "Db/Proc/ArchDecrementPeriod.h"
#include "Db/Proc/archViewDRJobsByCopy.h"
#include "Db/Proc/archViewJobsByCopy.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "catalog/values/CopyTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/PolicyKeys.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/archivecheck/ArchCheckPeriodStep.h"
#include "service/jobviews/ClientIdListText.h"
#include "service/jobviews/CopyJobRecordFill.h"

namespace {

using amhx::kIsolationNoTran;
using amhx::jobviews::CopyViewRules;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

// The log tag of a listing and the name its error lines give it.
struct Listing {
    const char* tag;
    const char* operation;
};
constexpr Listing kJobList{"ArMgrHX::getJobListByAGC", "getJobListByAGC"};
constexpr Listing kERJobList{"ArMgrHX::getERJobsByAGC", "getERJobsByAGC"};
constexpr int kUnreadable = 1;
using archmgr::catalog::values::kSelectiveCopy;
constexpr int kOutOfPlay = 1;
constexpr int kAllClients = 1;
// The client text of the extended-retention side lists, which every client passes.
constexpr const char* kNoClientList = "0";

// The copy and its policy, their names and the primary copy into ret: 0, or 1
// when either cannot be read.
template <class Ret>
int readCopyAndPolicy(ArchiveManagerHX& hx, int64_t copyId, ArchGroupCopy_t& copy, ArchGroup_t& policy, Ret& ret) {
    const auto id = amhx::column32(static_cast<uint64_t>(copyId));
    ArchGroupCopyKey_t copyKey;
    if (!id) return kUnreadable;
    copyKey.archGroupCopyId = *id;
    if (hx.getProperties(copyKey, copy, nullptr) != 0) return kUnreadable;
    ret.copyName = copy.name;
    ArchGroupKey_t policyKey;
    policyKey.archGroupId = copy.archGroupId;
    if (hx.getProperties(policyKey, policy, nullptr) != 0) return kUnreadable;
    ret.policyName = policy.name;
    ret.primaryCopyId = policy.defaultCopy;
    return 0;
}

// Where the copy's archive-check validity period, counted back from today's
// local midnight, begins: -1 without a period (or of a unit that is none of
// days, weeks, months and years). 0, or the failed step's fetch result (logged).
int archCheckWindowStart(EvDebug& log, const char* tag, const ArchGroupCopy_t& copy, int64_t& windowStart) {
    windowStart = -1;
    if (copy.archCheckValidPeriod <= 0) return 0;
    const auto step = amhx::retention::archCheckPeriodStep(copy.archCheckValidPeriodType, copy.archCheckValidPeriod);
    if (!step) return 0;
    const int64_t midnight = amhx::retention::localMidnight(zk::seams::nowSeconds());
    ArchDecrementPeriod back(nullptr);
    back.setIsolationType(kIsolationNoTran);
    back.setValues(static_cast<long long>(midnight), step->selectionType, 0, step->numPeriod);
    int fetched = 0;
    if (const int rc = getNextRow(&back, &fetched, -1, 0); rc != DB_OK) {
        log.Debug(tag,
                  "ArchDecrementPeriod failed for copy [%d] period [%ld] selection type [%d] dayNumber [%d] "
                  "numPeriod [%d], Error [%s].",
                  copy.id, static_cast<long>(midnight), step->selectionType, 0, step->numPeriod, back.getErrorStr(rc));
        return rc;
    }
    windowStart = back.getDataPtr()->r_period;
    back.closeCursor();
    return 0;
}

// now as local time with days taken off the day of the month, the clock time kept.
int64_t daysBefore(int64_t now, int days) {
    std::tm parts = amhx::retention::localParts(now);
    parts.tm_mday -= days;
    return amhx::retention::fromLocalParts(parts);
}

bool waitsForCopy(int64_t status) { return status >= 101 && status <= 103; }

// Appends one job per run of rows of one job (the run's first row) and adds up
// the sizes: 0 at the end of the rows, else the fetch's result (logged), the
// jobs appended so far kept.
template <class View, class Ret, class Fill>
int readJobs(EvDebug& log, const Listing& listing, int64_t copyId, bool isPrimary, View& view, Ret& ret, Fill fill) {
    ret.totalSizeOnMedia = 0;
    ret.sizeToCopy = 0;
    ArchiveJobId_t previous;
    view.setIsolationType(kIsolationNoTran);
    const int rc = amhx::visitRows(view, [&](const auto& row) {
        const ArchiveJobId_t key{row.o_quadrelId, row.o_jobId};
        if (key == previous) return true;
        previous = key;
        auto& job = ret.jobs.emplace_back();
        fill(job, row);
        ret.totalSizeOnMedia += row.o_sizeOnMedia;
        if (!isPrimary && (row.o_disabled & kOutOfPlay) == 0 && waitsForCopy(job.status))
            ret.sizeToCopy += row.o_sizeOfBackup - row.o_sizeOnMedia;
        return true;
    });
    if (rc == DB_NO_DATA) return 0;
    log.Debug(listing.tag, "Error opening %s for copy [%lu], error %s", listing.operation,
              static_cast<unsigned long>(copyId), view.getErrorStr(rc));
    return rc;
}

// Appends an entry per row of the started cursor: 0 at the end of the rows,
// else the fetch's result (logged).
template <class Cursor, class Entry, class Fill>
int readSideList(EvDebug& log, const char* tag, const char* name, int64_t copyId, Cursor& cursor,
                 std::vector<Entry>& out, Fill fill) {
    const int rc = amhx::visitRows(cursor, [&](const auto& row) {
        out.push_back(fill(row));
        return true;
    });
    if (rc == DB_NO_DATA) return 0;
    log.Debug(tag, "Error in cursor %s for copy [%lu], error %s", name, static_cast<unsigned long>(copyId),
              cursor.getErrorStr(rc));
    return rc;
}

// The side lists that args asks for, destination copies, media, archive checks
// in that order, over every client of the copy: 0, or the first failing
// cursor's result (the later lists not read).
template <class Ret>
int readSideLists(EvDebug& log, const char* tag, const GetJobListByAGCArgs_t& args, const std::string& clients,
                  Ret& ret) {
    const auto copy = static_cast<int>(args.copyId);
    const auto aged = static_cast<int>(args.isAged);
    const auto level = static_cast<int>(args.backupLevel);
    const auto begin = static_cast<int>(args.timeBegin);
    const auto end = static_cast<int>(args.timeEnd);
    if (args.includeDestCopies) {
        ArchCopyByToBeCopiedJob cursor(nullptr);
        cursor.setIsolationType(kIsolationNoTran);
        cursor.setValues(copy, level, begin, end, kAllClients, clients.c_str());
        if (const int rc = readSideList(log, tag, "ArchCopyByToBeCopiedJob", args.copyId, cursor, ret.destCopies,
                                        amhx::jobviews::jobDestCopyOfRow))
            return rc;
    }
    if (args.includeMedia) {
        ArchMediaPerJobByCopy cursor(nullptr);
        cursor.setIsolationType(kIsolationNoTran);
        cursor.setValues(copy, aged, level, begin, end, kAllClients, clients.c_str());
        if (const int rc = readSideList(log, tag, "ArchMediaPerJobByCopy", args.copyId, cursor, ret.media,
                                        amhx::jobviews::jobMediaOfRow))
            return rc;
    }
    if (args.includeArchCheckHistory) {
        ArchCheckHistoryByCopy cursor(nullptr);
        cursor.setIsolationType(kIsolationNoTran);
        cursor.setValues(copy, aged, level, begin, end, kAllClients, clients.c_str());
        return readSideList(log, tag, "ArchCheckHistoryByCopy", args.copyId, cursor, ret.archChecks,
                            amhx::jobviews::jobArchCheckOfRow);
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::getJobListByAGC(GetJobListByAGCArgs_t* args, GetJobListByAGCRet_t* ret) {
    const int64_t now = zk::seams::nowSeconds();
    ArchGroupCopy_t copy;
    ArchGroup_t policy;
    if (const int rc = readCopyAndPolicy(*this, args->copyId, copy, policy, *ret)) return rc;
    CopyViewRules rules;
    if (const int rc = archCheckWindowStart(log(), kJobList.tag, copy, rules.windowStart)) return rc;
    const bool isPrimary = policy.defaultCopy == args->copyId;
    rules.isSnapCopy = copy.isSnapCopy != 0;
    rules.eventTextParam = static_cast<int32_t>(args->eventTextParam);
    if (!isPrimary) {
        rules.copyIsType2 = copy.type == kSelectiveCopy;
        if (copy.delayedDays > 0) rules.delayCutoff = daysBefore(now, copy.delayedDays);
    }
    const std::string clients = amhx::jobviews::clientIdListText(args->clientIds);
    ArchViewJobsByCopy view(nullptr);
    view.setValues(static_cast<int>(args->copyId), args->includeDestCopies ? 1 : 0, static_cast<int>(args->isAged),
                   static_cast<int>(args->backupLevel), static_cast<int>(args->timeBegin),
                   static_cast<int>(args->timeEnd), static_cast<int>(args->viewInput7),
                   static_cast<int>(args->viewInput8), static_cast<int>(args->viewInput9), args->viewInput10,
                   clients.c_str());
    const auto fill = [&rules](JobInfoListEl_t& job, const ArchViewJobsByCopy_t& row) {
        amhx::jobviews::fillJobInfo(job, row, rules);
    };
    if (const int rc = readJobs(log(), kJobList, args->copyId, isPrimary, view, *ret, fill)) return rc;
    if (ret->jobs.empty()) return 0;
    return readSideLists(log(), kJobList.tag, *args, clients, *ret);
}

int ArchiveManagerHX::getERJobsByAGC(GetJobListByAGCArgs_t* args, GetERJobsByAGCRet_t* ret) {
    ArchGroupCopy_t copy;
    ArchGroup_t policy;
    if (const int rc = readCopyAndPolicy(*this, args->copyId, copy, policy, *ret)) return rc;
    const bool isPrimary = policy.defaultCopy == args->copyId;
    CopyViewRules rules;
    if (const int rc = archCheckWindowStart(log(), kERJobList.tag, copy, rules.windowStart)) return rc;
    rules.eventTextParam = static_cast<int32_t>(args->eventTextParam);
    ArchViewDRJobsByCopy view(nullptr);
    view.setValues(static_cast<int>(args->copyId), args->includeDestCopies ? 1 : 0, static_cast<int>(args->isAged),
                   static_cast<int>(args->timeBegin), static_cast<int>(args->timeEnd));
    const auto fill = [&rules](ERJobInfoEl_t& job, const ArchViewDRJobsByCopy_t& row) {
        amhx::jobviews::fillERJobInfo(job, row, rules);
    };
    if (const int rc = readJobs(log(), kERJobList, args->copyId, isPrimary, view, *ret, fill)) return rc;
    return readSideLists(log(), kERJobList.tag, *args, kNoClientList, *ret);
}
