// Body of the procedure archCopyStartNewSIDBStore: seals the active dedup
// store of a copy and starts a new one when the copy's store-sealing task
// (archTask of the copy's sealStoreTaskId) calls for it: the store reached the
// task's data-size limit (reason 3), is older than the task's number of days
// (numPeriod, reason 4), or the task's next date has passed since the store
// was made (reason 5). The new store takes over the old one's settings and
// the copy; the old one keeps its data, sealed, with the time and reason.
//
// Inputs: copy, two zeros (not used). Output: one row. o_copyId is the copy
// when it has a store to consider, else a reason it was not sealed: -100 no
// store, -200 a store of a global dedup policy (sealed through that policy's
// copy), -1 no active sealing task, -7 the store is sealed already, -3 the
// store holds no data. o_newSIDBStoreId is above 0 only when a store was
// sealed; partially copied archive files are never set for recopy here.
#include <string>

#include "Db/Proc/archCopyStartNewSIDBStore.h"
#include "catalog/values/PolicyFlags.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchCopyStartNewSIDBStore_col;

constexpr long long kNoStore = -100, kGlobalDedupStore = -200, kNoSealingRule = -1, kAlreadySealed = -7,
                    kNoData = -3;
constexpr long long kBySize = 3, kByDays = 4, kByDate = 5;
constexpr long long kBytesPerGB = 1024LL * 1024 * 1024, kSecondsPerDay = 86400;
using archmgr::catalog::values::kGlobalDedupPolicyFlag;

// Input: copy.
constexpr const char* kStoreSql =
    "SELECT S.SIDBStoreId, S.SIDBStoreName, S.QuadrelId, S.TotalDataSizeBytes, S.CreatedTime, S.SealedTime,"
    " COALESCE(T.active, 0), COALESCE(T.dataSizeGB, 0), COALESCE(T.numPeriod, 0),"
    " COALESCE(GetUnixTime(T.nextEvent), 0)"
    " FROM archGroupCopy C JOIN IdxSIDBStore S ON S.SIDBStoreId = C.SIDBStoreId"
    " LEFT JOIN archTask T ON T.id = C.sealStoreTaskId AND C.sealStoreTaskId > 0 WHERE C.id = ?";
enum StoreColumn { kStore, kName, kQuadrel, kDataSize, kCreated, kSealed, kActive, kSizeGB, kDays, kNextDate };

// Inputs: store, copy, the global-policy flag.
constexpr const char* kGlobalStoreSql =
    "SELECT COUNT(*) FROM archCopySIDBStore L JOIN archGroupCopy O ON O.id = L.CopyId"
    " JOIN archGroup G ON G.id = O.archGroupId WHERE L.SIDBStoreId = ? AND L.CopyId <> ? AND (G.flags & ?) <> 0";
// Inputs: creation time, old store.
constexpr const char* kNewStoreSql =
    "INSERT INTO IdxSIDBStore (SIDBStoreName, SIDBStoreAliasName, QuadrelId, IdxCacheId, IdxAccessPathId, ClientId,"
    " FirstBackupTime, MinObjSizeKB, SignatureType, flags, CreatedTime, Version, MaxAllowedConnections,"
    " MaxNumOfAFsInSecFile, DedupFactor, AppTypeGroupId, SIDBGroupId)"
    " SELECT SIDBStoreName, SIDBStoreAliasName, QuadrelId, IdxCacheId, IdxAccessPathId, ClientId, -1, MinObjSizeKB,"
    " SignatureType, flags, ?, Version, MaxAllowedConnections, MaxNumOfAFsInSecFile, DedupFactor, AppTypeGroupId,"
    " SIDBGroupId FROM IdxSIDBStore WHERE SIDBStoreId = ?";
// Inputs: new name, new store.
constexpr const char* kNameSql = "UPDATE IdxSIDBStore SET SIDBStoreName = ? WHERE SIDBStoreId = ?";
// Inputs: sealing time, reason, old store.
constexpr const char* kSealSql = "UPDATE IdxSIDBStore SET SealedTime = ?, SealedReason = ? WHERE SIDBStoreId = ?";
// Inputs: new store, copy.
constexpr const char* kCopyStoreSql = "UPDATE archGroupCopy SET SIDBStoreId = ? WHERE id = ?";
// Inputs: copy, new store, deployment.
constexpr const char* kCopyLinkSql =
    "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (?, ?, ?) ON CONFLICT DO NOTHING";

// Why the store is sealed now, 0 when it is not.
long long sealedReason(const DBRowValues& store, long long now) {
    if (asInt64(store[kSizeGB]) > 0 && asInt64(store[kDataSize]) >= asInt64(store[kSizeGB]) * kBytesPerGB)
        return kBySize;
    if (asInt64(store[kDays]) > 0 && asInt64(store[kCreated]) > 0 &&
        now >= asInt64(store[kCreated]) + asInt64(store[kDays]) * kSecondsPerDay)
        return kByDays;
    const long long nextDate = asInt64(store[kNextDate]);
    if (nextDate > 0 && now >= nextDate && asInt64(store[kCreated]) < nextDate) return kByDate;
    return 0;
}

// Why the copy's store is not to be considered for sealing, 0 when it is.
int notEligible(ProcCall& call, const DBRowValues& store, long long& reason) {
    DBRowValues sharers;
    int rc = call.queryOne(kGlobalStoreSql, {store[kStore], call.input(0), DBValue(kGlobalDedupPolicyFlag)}, sharers);
    if (rc != DB_OK) return rc;
    if (asInt64(sharers[0]) > 0) reason = kGlobalDedupStore;
    else if (asInt64(store[kActive]) == 0) reason = kNoSealingRule;
    else if (asInt64(store[kSealed]) > 0) reason = kAlreadySealed;
    else if (asInt64(store[kDataSize]) <= 0) reason = kNoData;
    return DB_OK;
}

// Makes the new store, seals the old one and moves the copy to the new one.
int startNewStore(ProcCall& call, const DBRowValues& store, long long reason, long long now, DBRowValues& out) {
    int rc = call.exec(kNewStoreSql, {DBValue(now), store[kStore]});
    if (rc != DB_OK) return rc;
    const long long newStore = call.lastInsertId();
    const std::string newName = asText(store[kName]) + "_" + std::to_string(newStore);
    if ((rc = call.exec(kNameSql, {DBValue(newName), DBValue(newStore)})) != DB_OK) return rc;
    if ((rc = call.exec(kSealSql, {DBValue(now), DBValue(reason), store[kStore]})) != DB_OK) return rc;
    if ((rc = call.exec(kCopyStoreSql, {DBValue(newStore), call.input(0)})) != DB_OK) return rc;
    if ((rc = call.exec(kCopyLinkSql, {call.input(0), DBValue(newStore), store[kQuadrel]})) != DB_OK) return rc;
    out[col::o_newSIDBStoreId] = newStore;
    out[col::o_newSIDBStoreName] = newName;
    out[col::o_sealedReason] = reason;
    return DB_OK;
}

int archCopyStartNewSIDBStoreBody(ProcCall& call) {
    DBRowValues out(zkfam::ArchCopyStartNewSIDBStore_columnCount, DBValue(0LL));
    out[col::o_SIDBStoreName] = out[col::o_newSIDBStoreName] = std::string();
    DBRowValues store;
    int rc = call.queryOne(kStoreSql, {call.input(0)}, store);
    if (rc == DB_NO_DATA) {
        out[col::o_copyId] = kNoStore;
        call.yield(std::move(out));
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    long long reason = 0;
    if ((rc = notEligible(call, store, reason)) != DB_OK) return rc;
    out[col::o_copyId] = reason != 0 ? DBValue(reason) : call.input(0);
    out[col::o_SIDBStoreId] = store[kStore];
    out[col::o_SIDBStoreName] = store[kName];
    const long long now = zk::seams::nowSeconds();
    const long long sealed = reason == 0 ? sealedReason(store, now) : 0;
    if (sealed != 0 && (rc = startNewStore(call, store, sealed, now, out)) != DB_OK) return rc;
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archCopyStartNewSIDBStore", &archCopyStartNewSIDBStoreBody,
                              {kStoreSql, kGlobalStoreSql, kNewStoreSql, kNameSql, kSealSql, kCopyStoreSql,
                               kCopyLinkSql});

}  // namespace
}  // namespace archmgr::catalog
