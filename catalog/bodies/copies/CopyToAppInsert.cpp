// Bodies that replace the associations of a secondary copy with a new list:
// the row-list cursor archCopyToAppInsertCursor and the procedure
// archCopyToAppInsertXML. Both end in the same replacement (the work of the
// procedure archCopyToAppInsert).
//
// The cursor gathers its rows call by call in the temporary table AppToCopy of
// the transaction's connection: a first call makes it (or empties the one the
// connection already has, so that lists do not change the connection's
// schema), the last call replaces the copy's associations with the table's
// rows and empties it. A call that is not the last answers one status row
// (retCode 0). The rows are parsed, never run: a text that is not a list of
// numbers is refused.
//
// The XML document holds one element per association:
//   <CopyToAppAssociations><Association clientId="3" appTypeId="5" instanceId="0" backupSetId="0"
//    subClientId="0" clientGroupId="0" exclude="0" assocType="1"/>...</CopyToAppAssociations>
// A real XML parser reads it and its values reach SQL only as bound values.
//
// The replacement, with rows of the node names and these retCodes:
// - 64 for each included association of the new list that the source copy
//   does not take (so that the copy would be asked for data its source never
//   holds). A source copy takes a node when it has no included association at
//   all (it copies everything but what it excludes), or an included
//   association whose ids are each 0 or the node's. The source is the
//   copy's sourceCopyId, else its policy's primary copy. These rows come first.
// - 2 for each stored association that the list drops, 3 for each one it adds;
//   1 (one row without names) when the list equals what is stored.
// An association that names no client, type, instance, backup set, subclient
// or group (the empty-association row "SELECT 0,0,0,0,0,0,0,2") is not stored:
// a list of it alone leaves the copy without associations. A repeated row is
// stored once; a value beyond 32 bits names nothing and refuses the list.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Db/Proc/archCopyToAppInsertXML.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/bodies/rows/RowListRows.h"
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
// The cursor's output columns are the procedure's, in the same order.
namespace out = zkfam::ArchCopyToAppInsertXML_col;

// clientId, appTypeId, instanceId, backupSetId, subClientId, clientGroupId,
// exclude, assocType: the association fields in row-list order.
using Association = std::vector<long long>;
enum AssociationField { kClient, kAppType, kInstance, kBackupSet, kSubclient, kClientGroup, kExclude, kAssocType };
constexpr size_t kFields = 8;

enum RetCode : long long { kUnchanged = 1, kRemoved = 2, kAdded = 3, kMissingOnSource = 64 };

constexpr const char* kSeparator = " UNION ALL\n";

constexpr const char* kCreateListSql =
    "CREATE TEMP TABLE IF NOT EXISTS AppToCopy (clientId INTEGER, appTypeId INTEGER, instanceId INTEGER,"
    " backupSetId INTEGER, subClientId INTEGER, clientGroupId INTEGER DEFAULT 0, exclude INTEGER DEFAULT 0,"
    " assocType INTEGER DEFAULT 0)";
constexpr const char* kEmptyListSql = "DELETE FROM temp.AppToCopy";
constexpr const char* kInsertListSql = "INSERT INTO temp.AppToCopy VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kReadListSql =
    "SELECT clientId, appTypeId, instanceId, backupSetId, subClientId, clientGroupId, exclude, assocType"
    " FROM temp.AppToCopy ORDER BY rowid";

// Input: copy. The copy's name, its source copy's name and id.
constexpr const char* kCopiesSql =
    "SELECT C.name, COALESCE(S.name, ''), COALESCE(S.id, 0) FROM archGroupCopy C"
    " LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " LEFT JOIN archGroupCopy S ON S.id = CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END"
    " AND S.id <> C.id WHERE C.id = ?";
enum CopiesColumn { kDstName, kSrcName, kSrcId };

constexpr const char* kStoredSql =
    "SELECT clientId, appTypeId, instanceId, backupSetId, subClientId, clientGroupId, exclude, assocType"
    " FROM archCopyToApp WHERE copyId = ?";
constexpr const char* kInsertSql =
    "INSERT INTO archCopyToApp (copyId, clientId, appTypeId, instanceId, backupSetId, subClientId, clientGroupId,"
    " exclude, assocType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kDeleteSql =
    "DELETE FROM archCopyToApp WHERE copyId = ? AND clientId = ? AND appTypeId = ? AND instanceId = ?"
    " AND backupSetId = ? AND subClientId = ? AND clientGroupId = ? AND exclude = ? AND assocType = ?";
// Inputs: source copy, then the node's clientId, appTypeId, instanceId,
// backupSetId, subClientId and clientGroupId.
constexpr const char* kSourceTakesSql =
    "SELECT NOT EXISTS (SELECT 1 FROM archCopyToApp WHERE copyId = ?1 AND exclude = 0)"
    " OR EXISTS (SELECT 1 FROM archCopyToApp WHERE copyId = ?1 AND exclude = 0 AND clientId IN (0, ?2)"
    " AND appTypeId IN (0, ?3) AND instanceId IN (0, ?4) AND backupSetId IN (0, ?5) AND subClientId IN (0, ?6)"
    " AND clientGroupId IN (0, ?7))";
// Inputs: clientGroupId, clientId, appTypeId, instanceId, backupSetId, subClientId.
constexpr const char* kNamesSql =
    "SELECT COALESCE((SELECT name FROM APP_ClientGroup WHERE id = ?), ''),"
    " COALESCE((SELECT name FROM APP_Client WHERE id = ?), ''),"
    " COALESCE((SELECT name FROM APP_uAGType WHERE type = ?), ''),"
    " COALESCE((SELECT name FROM APP_InstanceName WHERE id = ?), ''),"
    " COALESCE((SELECT name FROM APP_BackupSetName WHERE id = ?), ''),"
    " COALESCE((SELECT subclientName FROM APP_Application WHERE id = ?), '')";

const std::vector<std::string> kReplaceStatements = {kCopiesSql, kStoredSql, kInsertSql,
                                                     kDeleteSql, kSourceTakesSql, kNamesSql};

bool namesNothing(const Association& a) {
    return std::all_of(a.begin(), a.begin() + kExclude, [](long long id) { return id == 0; });
}

std::vector<Association> associationsOf(const std::vector<DBRowValues>& rows) {
    std::vector<Association> list;
    for (const DBRowValues& row : rows) {
        Association a;
        for (const DBValue& value : row) a.push_back(asInt64(value));
        list.push_back(std::move(a));
    }
    return list;
}

// The list with each value as its 32-bit column holds it, or nothing when a
// value does not fit its column.
std::optional<std::vector<Association>> fittedToColumns(std::vector<Association> list) {
    for (Association& a : list)
        for (long long& value : a) {
            const auto fitted = amhx::column32(value);
            if (!fitted) return std::nullopt;
            value = *fitted;
        }
    return list;
}

DBRowValues withCopy(long long copyId, const Association& a) {
    DBRowValues params{copyId};
    params.insert(params.end(), a.begin(), a.end());
    return params;
}

struct Copies {
    std::string dstName;
    std::string srcName;
    long long srcId = 0;
};

int readCopies(ProcCall& call, long long copyId, Copies& copies) {
    DBRowValues row;
    const int rc = call.queryOne(kCopiesSql, {copyId}, row);
    if (rc == DB_NO_DATA) return DB_OK;  // no copy row: no source to check against
    if (rc != DB_OK) return rc;
    copies = {asText(row[kDstName]), asText(row[kSrcName]), asInt64(row[kSrcId])};
    return DB_OK;
}

int yieldNode(ProcCall& call, const Copies& copies, const Association& a, RetCode code) {
    DBRowValues names;
    const int rc = call.queryOne(
        kNamesSql, {a[kClientGroup], a[kClient], a[kAppType], a[kInstance], a[kBackupSet], a[kSubclient]}, names);
    if (rc != DB_OK) return rc;
    DBRowValues row(zkfam::ArchCopyToAppInsertXML_columnCount);
    row[out::srcCopy] = copies.srcName;
    row[out::dstCopy] = copies.dstName;
    std::move(names.begin(), names.end(), row.begin() + out::clientGroupName);
    row[out::excluded] = a[kExclude];
    row[out::assoCType] = a[kAssocType];
    row[out::retCode] = static_cast<long long>(code);
    call.yield(std::move(row));
    return DB_OK;
}

int reportMissingOnSource(ProcCall& call, const Copies& copies, const std::vector<Association>& wanted) {
    if (copies.srcId == 0) return DB_OK;
    for (const Association& a : wanted) {
        if (a[kExclude] != 0) continue;
        DBRowValues takes;
        int rc = call.queryOne(
            kSourceTakesSql,
            {copies.srcId, a[kClient], a[kAppType], a[kInstance], a[kBackupSet], a[kSubclient], a[kClientGroup]},
            takes);
        if (rc != DB_OK) return rc;
        if (asInt64(takes[0]) == 0 && (rc = yieldNode(call, copies, a, kMissingOnSource)) != DB_OK) return rc;
    }
    return DB_OK;
}

// Runs statement for each association of list that other lacks, then yields its row.
int applyDifference(ProcCall& call, const Copies& copies, long long copyId, const std::vector<Association>& list,
                    const std::vector<Association>& other, const char* statement, RetCode code, bool& changed) {
    for (const Association& a : list) {
        if (std::find(other.begin(), other.end(), a) != other.end()) continue;
        int rc = call.exec(statement, withCopy(copyId, a));
        if (rc != DB_OK || (rc = yieldNode(call, copies, a, code)) != DB_OK) return rc;
        changed = true;
    }
    return DB_OK;
}

int replaceAssociations(ProcCall& call, long long copyId, const std::vector<Association>& list) {
    const auto fitted = fittedToColumns(list);
    if (!fitted) {
        call.setError("archCopyToAppInsert: an association id does not fit its column");
        return DB_BAD_CALL;
    }
    std::vector<Association> wanted;
    for (const Association& a : *fitted)
        if (!namesNothing(a) && std::find(wanted.begin(), wanted.end(), a) == wanted.end()) wanted.push_back(a);
    Copies copies;
    int rc = readCopies(call, copyId, copies);
    if (rc != DB_OK || (rc = reportMissingOnSource(call, copies, wanted)) != DB_OK) return rc;

    std::vector<DBRowValues> rows;
    if ((rc = call.query(kStoredSql, {copyId}, rows)) != DB_OK) return rc;
    const std::vector<Association> stored = associationsOf(rows);
    bool changed = false;
    if ((rc = applyDifference(call, copies, copyId, stored, wanted, kDeleteSql, kRemoved, changed)) != DB_OK ||
        (rc = applyDifference(call, copies, copyId, wanted, stored, kInsertSql, kAdded, changed)) != DB_OK)
        return rc;
    if (changed) return DB_OK;
    DBRowValues row(zkfam::ArchCopyToAppInsertXML_columnCount, std::string());
    row[out::excluded] = 0LL;
    row[out::assoCType] = 0LL;
    row[out::retCode] = static_cast<long long>(kUnchanged);
    call.yield(std::move(row));
    return DB_OK;
}

// Inputs: first-call flag, rows, last-call flag, copy.
int insertCursorBody(ProcCall& call) {
    int rc;
    if (call.intInput(0) != 0 &&
        ((rc = call.exec(kCreateListSql)) != DB_OK || (rc = call.exec(kEmptyListSql)) != DB_OK))
        return rc;
    const auto rows = parseRowList(call.textInput(1), kSeparator, kFields);
    if (!rows) {
        call.setError("archCopyToAppInsertCursor: the rows are not a list of numbers");
        return DB_UNSAFE_TEXT;
    }
    for (const Association& row : *rows)
        if ((rc = call.exec(kInsertListSql, DBRowValues(row.begin(), row.end()))) != DB_OK) return rc;
    if (call.intInput(2) == 0) {
        DBRowValues status(zkfam::ArchCopyToAppInsertXML_columnCount, std::string());
        status[out::excluded] = status[out::assoCType] = status[out::retCode] = 0LL;
        call.yield(std::move(status));
        return DB_OK;
    }
    std::vector<DBRowValues> gathered;
    if ((rc = call.query(kReadListSql, {}, gathered)) != DB_OK) return rc;
    if ((rc = replaceAssociations(call, call.intInput(3), associationsOf(gathered))) != DB_OK) return rc;
    return call.exec(kEmptyListSql);
}

// Inputs: copy, the XML document.
int insertXmlBody(ProcCall& call) {
    const auto list = readXmlNumberRows(
        call.textInput(1), "CopyToAppAssociations", "Association",
        {"clientId", "appTypeId", "instanceId", "backupSetId", "subClientId", "clientGroupId", "exclude", "assocType"});
    if (!list) {
        call.setError("archCopyToAppInsertXML: the document is not a list of associations");
        return DB_BAD_CALL;
    }
    return replaceAssociations(call, call.intInput(0), *list);
}

std::vector<std::string> cursorStatements() {
    std::vector<std::string> statements = {kCreateListSql, kEmptyListSql, kInsertListSql, kReadListSql};
    statements.insert(statements.end(), kReplaceStatements.begin(), kReplaceStatements.end());
    return statements;
}

const ProcRegistrar cursorRegistrar("archCopyToAppInsertCursor", &insertCursorBody, cursorStatements());
const ProcRegistrar xmlRegistrar("archCopyToAppInsertXML", &insertXmlBody, kReplaceStatements);

}  // namespace
}  // namespace archmgr::catalog
