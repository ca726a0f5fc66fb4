// Bodies of the three procedures of the shared key store ArchEncKeys: look-up,
// insert and update of the key of one identity (deployment, copy, client,
// archive file). The unique index on the identity keeps one entry per
// identity; an insert that meets an entry answers with that entry instead.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "catalog/values/SharedKeyStoreAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kEntryExisted;

constexpr const char* kEntrySql =
    "SELECT encRSA, encKeyType, encKey, encKeyId, 0 FROM ArchEncKeys"
    " WHERE quadrelId = ? AND archCopyId = ? AND clientId = ? AND archFileId = ?";
constexpr const char* kEntryIdSql =
    "SELECT encKeyId FROM ArchEncKeys WHERE quadrelId = ? AND archCopyId = ? AND clientId = ? AND archFileId = ?";
constexpr const char* kInsertSql =
    "INSERT INTO ArchEncKeys (quadrelId, archCopyId, clientId, archFileId, encRSA, encKeyType, encKey)"
    " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (quadrelId, archCopyId, clientId, archFileId) DO NOTHING";
constexpr const char* kUpsertSql =
    "INSERT INTO ArchEncKeys (quadrelId, archCopyId, clientId, archFileId, encRSA, encKeyType, encKey)"
    " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (quadrelId, archCopyId, clientId, archFileId)"
    " DO UPDATE SET encRSA = excluded.encRSA, encKeyType = excluded.encKeyType, encKey = excluded.encKey";

DBRowValues noEntry() { return {DBValue(0LL), DBValue(0LL), DBValue(std::string()), DBValue(0LL), DBValue(0LL)}; }

// Inputs: archive file, deployment, copy, 0, client, key type, encRSA.
// Output: encRSA, key type, key text, key id, 0; a row of zeros when there is no entry.
int getEncKeyBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kEntrySql, {call.input(1), call.input(2), call.input(4), call.input(0)}, row);
    if (rc == DB_NO_DATA) row = noEntry();
    else if (rc != DB_OK) return rc;
    call.yield(std::move(row));
    return DB_OK;
}

// The id of the identity's entry after a write: its key id and the given code.
int yieldEntryId(ProcCall& call, const DBRowValues& identity, long long code) {
    DBRowValues row;
    const int rc = call.queryOne(kEntryIdSql, identity, row);
    if (rc != DB_OK) return rc;
    call.yield({row[0], DBValue(code)});
    return DB_OK;
}

// Inputs: deployment, copy, client, encRSA, cipher type, key bits, key type,
// key text, key id, archive file, 1. Output: the entry's key id, and 0 when
// this call added it or 1 when the identity had one already (left as it was).
int saveEncKeyBody(ProcCall& call) {
    const DBRowValues identity = {call.input(0), call.input(1), call.input(2), call.input(9)};
    const int rc = call.exec(kInsertSql, {call.input(0), call.input(1), call.input(2), call.input(9), call.input(3),
                                          call.input(6), call.input(7)});
    if (rc != DB_OK) return rc;
    return yieldEntryId(call, identity, call.changes() == 1 ? 0 : kEntryExisted);
}

// Inputs: deployment, copy, client, archive file, encRSA, key type, key text,
// key id, option. Output: the key id of the identity's entry, 0.
int updateEncKeyBody(ProcCall& call) {
    const DBRowValues identity = {call.input(0), call.input(1), call.input(2), call.input(3)};
    const int rc = call.exec(kUpsertSql, {call.input(0), call.input(1), call.input(2), call.input(3), call.input(4),
                                          call.input(5), call.input(6)});
    if (rc != DB_OK) return rc;
    return yieldEntryId(call, identity, 0);
}

const ProcRegistrar getRegistrar("ArchGetEncKeyByClientAndCopy", &getEncKeyBody, {kEntrySql});
const ProcRegistrar saveRegistrar("ArchSaveEncKeyByClientAndCopy", &saveEncKeyBody, {kInsertSql, kEntryIdSql});
const ProcRegistrar updateRegistrar("ArchUpdateEncKeyByClientAndCopy", &updateEncKeyBody, {kUpsertSql, kEntryIdSql});

}  // namespace
}  // namespace archmgr::catalog
