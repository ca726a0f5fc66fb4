// Body of the procedure archFileCreate: a new archive file of a backup stream
// with its copy on the stream's copy, keeping the stream's data key on that
// copy. The id is the largest plus one, read from the last entry of the
// key's index (the caller's transaction holds the write lock). Output: the id, the creation time, 0, the key as
// stored, and the copy's sizes so far (0 for a new copy).
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input {
    kName, kQuadrelId, kArchGroupId, kNotApplicable, kFlags, kAppId, kFileType, kCTime, kJobId, kBackupLevel,
    kIsValid, kEncRSA, kEncKeyType, kEncKey, kArchCopyId, kAfcFlags, kClientId, kAppTypeId, kInstanceId, kRcId,
    kExtraValue, kEncKeyId
};

constexpr const char* kLastIdSql = "SELECT id FROM archFile ORDER BY id DESC LIMIT 1";
constexpr const char* kInsertFileSql =
    "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
    " isValid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertCopySql =
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, encRSA, encKeyType, encKey,"
    " encKeyId, modifiedTime) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?)";

int archFileCreateBody(ProcCall& call) {
    DBRowValues last;
    int rc = call.queryOne(kLastIdSql, {}, last);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    const DBValue id(rc == DB_OK ? asInt64(last[0]) + 1 : 1LL);
    rc = call.exec(kInsertFileSql, {id, call.input(kName), call.input(kQuadrelId), call.input(kArchGroupId),
                                    call.input(kFlags), call.input(kAppId), call.input(kFileType), call.input(kCTime),
                                    call.input(kJobId), call.input(kBackupLevel), call.input(kIsValid)});
    if (rc != DB_OK) return rc;
    rc = call.exec(kInsertCopySql, {id, call.input(kQuadrelId), call.input(kArchCopyId), call.input(kAfcFlags),
                                    call.input(kEncRSA), call.input(kEncKeyType), call.input(kEncKey),
                                    call.input(kEncKeyId), call.input(kCTime)});
    if (rc != DB_OK) return rc;
    call.yield({id, call.input(kCTime), DBValue(0LL), call.input(kEncRSA), call.input(kEncKeyType),
                call.input(kEncKey), DBValue(0LL), DBValue(0LL), call.input(kEncKeyId)});
    return DB_OK;
}

const ProcRegistrar registrar("archFileCreate", &archFileCreateBody, {kLastIdSql, kInsertFileSql, kInsertCopySql});

}  // namespace
}  // namespace archmgr::catalog
