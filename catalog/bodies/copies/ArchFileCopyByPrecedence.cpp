// Body of the procedure archFileCopyByPrecedence: the copy from which an
// archive file is to be read. A precedence above 0 names the copy of the
// archive file's policy with that precedence; 0 (or below) asks for the
// readable copy of lowest precedence. A copy is readable when the archive file
// has a valid row (isValid 1) on it; with include aged data a row that aging
// invalidated (agedBy set) is readable too. The two preferences do not change
// the choice. Codes: 51 unknown archive file, 52 no copy of that precedence,
// 53 no readable copy, 54 the named copy holds the archive file but not
// readably; the row then names that copy.
#include "Db/Proc/archFileCopyByPrecedence.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;

constexpr const char* kArchFileSql =
    "SELECT A.archGroupId, A.fileType, A.appId, COALESCE(P.appTypeId, 0), COALESCE(P.clientId, 0)"
    " FROM archFile A LEFT JOIN APP_Application P ON P.id = A.appId WHERE A.id = ?1 AND A.quadrelId = ?2";

// Candidate copies in precedence order with the archive file's row on each.
constexpr const char* kCopySql =
    "SELECT G.id, COALESCE(C.isValid, 0), COALESCE(C.flags, 0),"
    " CASE WHEN C.archCopyId IS NULL THEN 0 WHEN C.isValid = 1 OR (?5 <> 0 AND C.agedBy <> 0) THEN 2 ELSE 1 END"
    " FROM archGroupCopy G LEFT JOIN archFileCopy C ON C.archCopyId = G.id AND C.archFileId = ?1 AND C.quadrelId = ?2"
    " WHERE G.archGroupId = ?3 AND (?4 <= 0 OR G.copy = ?4) ORDER BY G.copy, G.id";

constexpr long long kUnknownFile = 51, kNoSuchCopy = 52, kNoReadableCopy = 53, kUnreadableCopy = 54;
constexpr long long kHeld = 1, kReadable = 2;

// The answer row: the code, the chosen copy (id, isValid and flags of the
// archive file's row on it) and the archive file's facts (kArchFileSql's row
// after the policy).
DBRowValues answer(long long code, const DBRowValues& copy, const DBRowValues& file) {
    namespace out = zkfam::ArchFileCopyByPrecedence_col;
    DBRowValues row(zkfam::ArchFileCopyByPrecedence_columnCount, 0LL);
    row[out::r_errorCode] = code;
    row[out::r_copyId] = copy[0];
    row[out::r_AFC_isValid] = copy[1];
    row[out::r_AFC_flags] = copy[2];
    row[out::r_fileType] = file[1];
    row[out::r_appId] = file[2];
    row[out::r_appType] = file[3];
    row[out::r_clientId] = file[4];
    return row;
}

int copyByPrecedenceBody(zk::db::ProcCall& call) {
    const long long fileId = call.intInput(0), quadrelId = call.intInput(1), precedence = call.intInput(2);
    DBRowValues file;
    int rc = call.queryOne(kArchFileSql, {fileId, quadrelId}, file);
    if (rc == zk::db::DB_NO_DATA) {
        call.yield(answer(kUnknownFile, {0LL, 0LL, 0LL}, {0LL, 0LL, 0LL, 0LL, 0LL}));
        return zk::db::DB_OK;
    }
    if (rc != zk::db::DB_OK) return rc;
    std::vector<DBRowValues> copies;
    rc = call.query(kCopySql, {fileId, quadrelId, file[0], precedence, call.intInput(3)}, copies);
    if (rc != zk::db::DB_OK) return rc;
    long long code = precedence > 0 ? kNoSuchCopy : kNoReadableCopy;
    DBRowValues chosen{0LL, 0LL, 0LL};
    for (const DBRowValues& copy : copies) {
        const long long state = zk::db::asInt64(copy[3]);
        if (state == kReadable) {
            chosen = {copy[0], copy[1], copy[2]};
            code = 0;
            break;
        }
        if (precedence > 0) {
            chosen = {copy[0], copy[1], copy[2]};
            code = state == kHeld ? kUnreadableCopy : kNoReadableCopy;
        }
    }
    call.yield(answer(code, chosen, file));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFileCopyByPrecedence", &copyByPrecedenceBody,
                                      {kArchFileSql, kCopySql});

}  // namespace
}  // namespace archmgr::catalog
