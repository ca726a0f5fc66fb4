// The archive files that hold the logs of MySQL databases: of a list of
// subclients up to a time, and of every subclient of an instance within a
// time window. A row with a negative code is a warning and is skipped; a
// positive code ends the list as a failure.
#include <string>

#include "Db/Cursor/ArchGetMySQLLogArchFilesByTimeAndInstance.h"
#include "Db/Proc/ArchGetMySQLLogArchFilesByTime.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/ListQueryArgs.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/MySQLLogQueryRecords.h"

namespace {
constexpr const char* kTagByTime = "ArchiveManagerHX::getMySQLLogArchFileListByTime";
constexpr const char* kTagByInstance = "ArchiveManagerHX::getMySQLLogArchFileListByTimeAndInstance";
constexpr int kFailed = -1;

// The subclient list as the procedure reads it: "<APPID>n</APPID>" per id.
std::string appIdListText(const std::list<int32_t>& appIds) {
    std::string text;
    for (int32_t id : appIds) text += "<APPID>" + std::to_string(id) + "</APPID>";
    return text;
}

// Both families have the same output columns.
template <class Row>
GetMySQLLogArchFileListByTimeRetItem_t logFileItem(const Row& row) {
    GetMySQLLogArchFileListByTimeRetItem_t item;
    item.archFileId = row.archFileId;
    item.name = row.name;
    item.quadrelId = row.quadrelId;
    item.jobId = row.jobId;
    item.appId = row.appId;
    item.createTime = row.createTime;
    item.archGroupId = row.archGroupId;
    item.fileType = row.fileType;
    item.backupLevel = row.backupLevel;
    return item;
}

// Reads every row into the list: 0, or -1 after an error row or a failed
// fetch. parameters logs the inputs after a row with a code.
template <class Family, class Parameters>
int readLogFiles(Family& family, EvDebug& log, const char* tag, long long jobId,
                 GetMySQLLogArchFileListByTimeRetHX_t& ret, Parameters parameters) {
    ret.items.clear();
    int state = 0;
    int rc;
    while ((rc = getNextRow(family, &state, -1, 0)) == zk::db::DB_OK) {
        const auto& row = *family.getDataPtr();
        if (row.errorCode == 0) {
            ret.items.push_back(logFileItem(row));
            continue;
        }
        log.DebugJob(tag, jobId, "ArchGetMySQLLogArchFilesByTime_t returned %s [%d] - where returned: [%d]",
                     row.errorCode > 0 ? "an error" : "a warning", row.errorCode, row.whereReturned);
        parameters();
        if (row.errorCode > 0) {
            family.closeCursor();
            return kFailed;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return 0;
    log.DebugJob(tag, jobId, "Failed to execute ArchGetMySQLLogArchFilesByTime cursor!");
    log.DebugJob(tag, jobId, "DB error: %d - %s", rc, family.getErrorStr(rc));
    return kFailed;
}
}  // namespace

int ArchiveManagerHX::getMySQLLogArchFileListByTime(GetMySQLLogArchFileListByTimeArgsHX_t* args,
                                                    GetMySQLLogArchFileListByTimeRetHX_t* ret) {
    if (!args || !ret) {
        log().Debug(kTagByTime, "ERROR - at least one of the one of the input arguments is NULL");
        return kFailed;
    }
    const std::string appIds = appIdListText(args->appIds);
    ArchGetMySQLLogArchFilesByTime proc(nullptr);
    proc.setValues(args->beforeTime, args->includeAged, appIds.c_str());
    EvDebug& log = events();
    return readLogFiles(proc, log, kTagByTime, args->jobId, *ret, [&] {
        log.DebugJob(kTagByTime, args->jobId, "Parameters: beforeTime = %d, includeAged = %d, AppIds = [%s]",
                     args->beforeTime, args->includeAged, appIds.c_str());
    });
}

int ArchiveManagerHX::getMySQLLogArchFileListByTimeAndInstance(getMySQLLogArchFileListByTimeAndInstanceArgsHX_t* args,
                                                               GetMySQLLogArchFileListByTimeRetHX_t* ret) {
    if (!args || !ret) {
        log().Debug(kTagByInstance, "ERROR - at least one of the one of the input arguments is NULL");
        return kFailed;
    }
    ArchGetMySQLLogArchFilesByTimeAndInstance cursor(nullptr);
    cursor.setValues(args->instanceId, args->fromTime, args->toTime, args->includeAged);
    EvDebug& log = events();
    return readLogFiles(cursor, log, kTagByInstance, args->jobId, *ret, [&] {
        log.DebugJob(kTagByInstance, args->jobId,
                     "Params: args->instanceId = %d, args->fromTime = %d, args->toTime = %d, args->includeAged = %d",
                     args->instanceId, args->fromTime, args->toTime, args->includeAged);
    });
}
