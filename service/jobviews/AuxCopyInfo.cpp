// The auxiliary-copy settings of a policy copy. A copy's start time is kept on
// a local day boundary: one that is not at local midnight is moved to one and
// written back, on the caller's transaction or on one of the call's own.
#include <cstdint>
#include <ctime>

#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archSelectiveCopy.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/CopyTypes.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "retention/LocalTime.h"
#include "service/jobviews/AuxCopyInfoRecords.h"

namespace {

constexpr const char* kNoTag = "";
using archmgr::catalog::values::kSelectiveCopy;
constexpr int kRoundUpHour = 23;

// The local midnight for a start time that is not at one: 23:00:00 sharp goes
// on to the midnight that begins the next day, any other time back to the one
// that begins its own day. Daylight saving is the zone's to decide.
int64_t dayBoundary(const std::tm& local) {
    std::tm midnight = local;
    if (local.tm_hour == kRoundUpHour && local.tm_min == 0 && local.tm_sec == 0) ++midnight.tm_mday;
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    return amhx::retention::fromLocalParts(midnight);
}

bool atMidnight(const std::tm& local) { return local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0; }

void copySettings(const ArchGroupCopy_t& row, GetAuxCopyInfoRet_t& ret) {
    ret.name = row.name;
    ret.type = row.type;
    ret.startTime = row.startTime;
    ret.isActive = row.isActive != 0;
    ret.flags = row.flags;
    ret.maxMultiplex = row.maxMultiplex;
    ret.endTime = row.endTime;
}

// Writes the moved start time: 0, the update's code, or 2 when the own
// transaction cannot start or commit. A caller's transaction is left open.
int writeStartTime(EvDebug& log, const GetAuxCopyInfoArgs_t& args, int64_t startTime) {
    amhx::CallerOrOwnTran tran(args.dbTran);
    int rc = tran.start();
    if (rc != zk::db::DB_OK) {
        log.Debug(kNoTag, "Error starting transaction in ArMgrHX::getAuxCopyInfo(): %s", tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    ArchGroupCopy copy(tran.get());
    copy.setIsolationType(amhx::kIsolationNoTran);
    copy.setWhere("id = %lld", amhx::idValue(static_cast<uint64_t>(args.copyId)));
    if ((rc = copy.rowUpdate("startTime = %lld", static_cast<long long>(startTime))) != zk::db::DB_OK) {
        log.Debug(kNoTag, "Error updating archGroupCopy table in ArMgrHX::getAuxCopyInfo(): %s", copy.getErrorStr(rc));
        tran.rollback();
        return rc;
    }
    if ((rc = tran.commit()) != zk::db::DB_OK) {
        log.Debug(kNoTag, "Error committing transaction in ArMgrHX::getAuxCopyInfo(): [%d, %s]", rc,
                    tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::getAuxCopyInfo(GetAuxCopyInfoArgs_t* args, GetAuxCopyInfoRet_t* ret) {
    ret->selectiveCopy = ArchSelectiveCopy_t{};
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(amhx::kIsolationNoTran);
    copy.setWhere("id = %lld", amhx::idValue(static_cast<uint64_t>(args->copyId)));
    int rc = getOneRow(copy, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) return rc;
    if (rc != zk::db::DB_OK) {
        log().Debug(kNoTag, "Error fetching row in ArMgrHX::getAuxCopyInfo(): %s", copy.getErrorStr(rc));
        return rc;
    }
    const ArchGroupCopy_t& row = *copy.getDataPtr();
    copySettings(row, *ret);
    if (row.type == kSelectiveCopy) {
        ArchSelectiveCopy calendar(nullptr);
        calendar.setIsolationType(amhx::kIsolationNoTran);
        calendar.setWhere("copyId = %d", row.id);
        if ((rc = getOneRow(calendar, false, -1, 0)) != zk::db::DB_OK) {
            log().Debug(kNoTag, "Error fetching row in ArMgrHX::getAuxCopyInfo(): %s", calendar.getErrorStr(rc));
            return rc;
        }
        ret->selectiveCopy = *calendar.getDataPtr();
    }
    if ((ret->selectiveCopy.startPeriod != 0 && ret->selectiveCopy.nextPeriod != 0) || row.startTime < 1) return 0;
    const std::tm local = amhx::retention::localParts(row.startTime);
    if (atMidnight(local)) return 0;
    ret->startTime = dayBoundary(local);
    return writeStartTime(log(), *args, ret->startTime);
}
