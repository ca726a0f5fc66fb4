// The oldest archive file of a subclient, or of every subclient of one
// application type on a client, for in-process callers; a miss is explained
// in the caller's message container.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/restorelookups/ArchFileByTimeRows.h"

using namespace amhx::restorelookups;

namespace {
// Finds the oldest archive file that qualifies and copies its ids, level, type and time into the
// caller's result. getOldestArchFile settles the aged-data choice, checks the ids and picks one of
// two searches: by time for a given subclient, else directly on the archive-file table by client
// and application type. Both fill the same result fields and report a miss as DB_NO_DATA. That
// code alone leads on to the diagnosis, which gets the caller's message container; other failures
// go back unchanged.
constexpr const char* kTag = "ArMgrHX::getOldestArchFile";
constexpr int kInvalidInput = 36;

// "Oldest first": the archive files from time 0 on.
int oldestOfSubclient(ArchiveManagerHX& hx, GetOldestArchFileArgs_t* args, GetOldestArchFileRet_t* ret) {
    ArchFileByTimeInputs in;
    in.appId = args->appId;
    in.dataType = static_cast<long long>(args->dataType);
    in.searchForward = 1;
    in.copyPrecedence = args->copyPrecedence;
    in.includeAgedData = args->includeAgedData;
    in.includeReplacedIndex = args->includeReplacedIndex;
    bool found = false;
    const int rc = forEachArchFileByTime(hx, kTag, in, [&](const ArchFileByTime_t& row) {
        // A replaced index is reported with archive file id 0, while the remaining fields still
        // describe the row that was found.
        ret->archFileId = row.r_fileType == kReplacedIndexType ? 0 : static_cast<uint64_t>(int64_t{row.r_afileId});
        ret->quadrelId = static_cast<uint64_t>(int64_t{row.r_quadrelId});
        ret->archGroupId = static_cast<uint64_t>(int64_t{row.r_agroupId});
        ret->appId = args->appId;
        ret->backupLevel = static_cast<uint64_t>(int64_t{row.r_backupLevel});
        ret->dataType = static_cast<uint64_t>(int64_t{row.r_fileType});
        ret->createTime = static_cast<uint64_t>(int64_t{row.r_createTime});
        found = true;
        // One row is enough, because the search runs forward in time and its first row is the
        // oldest.
        return false;
    });
    if (rc != zk::db::DB_OK) return rc;
    // An OK code does not tell whether a row was seen, so found separates a hit from an empty
    // search.
    if (found) return 0;
    hx.log().Debug(kTag, "No qualified archive file was found for app [%lu] dataType [%lu] copy precedence [%lu].",
                   static_cast<unsigned long>(args->appId), static_cast<unsigned long>(args->dataType),
                   static_cast<unsigned long>(args->copyPrecedence));
    return zk::db::DB_NO_DATA;
}

// The archive-file table by creation time; copies and the include flags play no part.
int oldestOfClientApps(ArchiveManagerHX& hx, GetOldestArchFileArgs_t* args, GetOldestArchFileRet_t* ret) {
    ArchFile afiles(nullptr);
    afiles.setIsolationType(amhx::kIsolationNoTran);
    // The single row is the oldest only together with the ascending cTime order set below; without
    // that order it could be any matching file.
    afiles.setTop(1);
    const long long client = amhx::idValue(args->clientId), appType = amhx::idValue(args->appTypeId);
    // A dataType of 0 means any type, so the fileType condition is left out instead of being
    // compared with 0.
    if (args->dataType != 0)
        afiles.setWhere("appId IN (SELECT id FROM APP_Application WHERE clientId = %lld and appTypeId = %lld) AND "
                        "fileType = %lld AND isValid = 1",
                        client, appType, amhx::idValue(args->dataType));
    else
        afiles.setWhere("appId IN (SELECT id FROM APP_Application WHERE clientId = %lld and appTypeId = %lld) AND "
                        "isValid = 1",
                        client, appType);
    afiles.setOrderBy("cTime ASC");
    const int rc = getOneRow(afiles, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().Debug(kTag, "No qualified archive file was found for APP_Client [%lu] appType [%lu] dataType [%lu].",
                       static_cast<unsigned long>(args->clientId), static_cast<unsigned long>(args->appTypeId),
                       static_cast<unsigned long>(args->dataType));
        return rc;
    }
    if (rc != zk::db::DB_OK) {
        hx.log().Debug(kTag, "%s", afiles.getErrorStr(rc));
        return rc;
    }
    const ArchFile_t& row = *afiles.getDataPtr();
    ret->archFileId = static_cast<uint64_t>(int64_t{row.id});
    ret->quadrelId = static_cast<uint64_t>(int64_t{row.quadrelId});
    ret->archGroupId = static_cast<uint64_t>(int64_t{row.archGroupId});
    ret->appId = static_cast<uint64_t>(int64_t{row.appId});
    ret->backupLevel = static_cast<uint64_t>(int64_t{row.backupLevel});
    ret->dataType = static_cast<uint64_t>(int64_t{row.fileType});
    ret->createTime = static_cast<uint64_t>(int64_t{row.cTime});
    return 0;
}
}  // namespace

int ArchiveManagerHX::getOldestArchFile(GetOldestArchFileArgs_t* args, GetOldestArchFileRet_t* ret) {
    // A negative value means the caller made no choice. The deployment's option is written back
    // into args, so the search and the later diagnosis work with the same value.
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    // Without a subclient both other ids are needed: client 5 with appType 0 is refused with 36,
    // client 5 with appType 7 is searched.
    if (args->appId == 0 && (args->clientId == 0 || args->appTypeId == 0)) {
        log().Debug(kTag, "Invalid input parameter set: app [%lu] APP_Client [%lu] appType [%lu] dataType [%lu].",
                    static_cast<unsigned long>(args->appId), static_cast<unsigned long>(args->clientId),
                    static_cast<unsigned long>(args->appTypeId), static_cast<unsigned long>(args->dataType));
        return kInvalidInput;
    }
    // A given subclient wins; clientId and appTypeId are then ignored.
    const int rc = args->appId != 0 ? oldestOfSubclient(*this, args, ret) : oldestOfClientApps(*this, args, ret);
    if (rc != zk::db::DB_NO_DATA) return rc;
    // The search named no backup set, so neither does its diagnosis.
    GetAfileByTimeArgsHX_t explain;
    explain.appId = args->appId;
    explain.dataType = static_cast<int64_t>(args->dataType);
    explain.time = 0;
    explain.copyPrecedence = args->copyPrecedence;
    explain.includeAgedData = args->includeAgedData;
    explain.includeReplacedIndex = args->includeReplacedIndex;
    // The reason and the return code of the diagnosis are dropped: the caller gets its text
    // through the message container, and the result stays DB_NO_DATA.
    int reason = 0;
    (void)getArchFileByTimeDiagnose(&explain, reason, ret->messageContainer);
    return zk::db::DB_NO_DATA;
}
