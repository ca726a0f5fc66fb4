// Body of the procedure MMS2ConfigureSIDBStoreAndSubStoreInfo: configures the
// dedup store of a copy from a serialised parallel-dedup configuration request
// (platform/msg/DedupConfigMsgs.h). The store is made on the first media
// agent of the request and becomes the copy's store; each sub-store entry of
// each media agent becomes a sub-store on that agent, reached through the
// agent's access path of the entry's path (made, with its cache, when the
// agent has none of that path). The request reaches SQL only as values.
//
// Inputs: the request text, 0 (not used). Output: one row with the store,
// the first sub-store, the cache, the access path and the client made or
// used, error code 0 and an empty error text. A text that is not such a
// request, or a copy that does not exist, fails the call and changes nothing.
#include <memory>
#include <string>
#include <vector>

#include "Db/Proc/MMS2ConfigureSIDBStoreAndSubStoreInfo.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/msg/DedupConfigMsgs.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::MMS2ConfigureSIDBStoreAndSubStoreInfo_col;

// Input: copy.
constexpr const char* kCopySql = "SELECT id FROM archGroupCopy WHERE id = ?";
// Inputs: client, path.
constexpr const char* kAccessPathSql =
    "SELECT IdxAccessPathId, IdxCacheId FROM IdxAccessPath WHERE ClientId = ? AND Path = ?"
    " ORDER BY IdxAccessPathId LIMIT 1";
// Input: path.
constexpr const char* kNewCacheSql = "INSERT INTO IdxCache (IdxCacheName) VALUES (?)";
// Inputs: client, cache, path.
constexpr const char* kNewAccessPathSql = "INSERT INTO IdxAccessPath (ClientId, IdxCacheId, Path) VALUES (?, ?, ?)";
// Inputs: name, cache, access path, client, creation time, sub-store count.
constexpr const char* kNewStoreSql =
    "INSERT INTO IdxSIDBStore (SIDBStoreName, QuadrelId, IdxCacheId, IdxAccessPathId, ClientId, FirstBackupTime,"
    " CreatedTime, SubStoreCount) VALUES (?, 2, ?, ?, ?, -1, ?, ?)";
constexpr const char* kNextSubStoreSql = "SELECT COALESCE(MAX(SubStoreId), 0) + 1 FROM IdxSIDBSubStore";
// Inputs: store, sub-store, group number, cache, access path, client, creation time.
constexpr const char* kNewSubStoreSql =
    "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId, GroupNumber, IdxCacheId, IdxAccessPathId,"
    " ClientId, FirstBackupTime, CreatedTime) VALUES (?, ?, 2, ?, ?, ?, ?, -1, ?)";
// Inputs: store, copy.
constexpr const char* kCopyStoreSql = "UPDATE archGroupCopy SET SIDBStoreId = ? WHERE id = ?";
// Inputs: copy, store.
constexpr const char* kCopyLinkSql =
    "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (?, ?, 2) ON CONFLICT DO NOTHING";

struct SubStoreWanted {
    long long clientId = 0;
    std::string path;
};

struct StoreWanted {
    long long copyId = 0;
    long long clientId = 0;  // the media agent of the store
    std::vector<SubStoreWanted> subStores;
};

// A media agent entry's client and sub-stores; false when it lacks either.
bool readMediaAgent(const VLMessageBase& entry, StoreWanted& wanted) {
    const VLMessageBase* client = entry.record(EVGui::SIDBMAInfo::kMediaAgent);
    const long long* clientId = client ? client->number(EVGui::MediaAgentClient::kClientId) : nullptr;
    if (!clientId) return false;
    if (wanted.clientId == 0) wanted.clientId = *clientId;
    const auto* subStores = entry.list(EVGui::SIDBMAInfo::kSubStores);
    if (!subStores) return true;
    for (const auto& subStore : *subStores) {
        const VLMessageBase* location = subStore->record(EVGui::SubStoreInfo::kLocation);
        const std::string* path = location ? location->text(EVGui::SubStorePath::kPath) : nullptr;
        if (!path) return false;
        wanted.subStores.push_back({*clientId, *path});
    }
    return true;
}

// The store the request asks for; false when the text is not such a request.
bool readRequest(const std::string& text, StoreWanted& wanted) {
    EVGui::ParallelDedupConfigReq request;
    if (request.unserialize(text) != 0) return false;
    const long long* copyId = request.number(EVGui::ParallelDedupConfigReq::kCopyId);
    const VLMessageBase* agents = request.record(EVGui::ParallelDedupConfigReq::kMediaAgentList);
    const auto* entries = agents ? agents->list(EVGui::MediaAgentList::kMediaAgents) : nullptr;
    if (!copyId || !entries || entries->empty()) return false;
    wanted.copyId = *copyId;
    for (const auto& entry : *entries)
        if (!readMediaAgent(*entry, wanted)) return false;
    return true;
}

struct AccessPath {
    long long id = 0;
    long long cacheId = 0;
};

// The client's access path of the path, made with a cache of its own when
// the client has none.
int accessPathOf(ProcCall& call, const SubStoreWanted& subStore, AccessPath& found) {
    DBRowValues row;
    int rc = call.queryOne(kAccessPathSql, {DBValue(subStore.clientId), DBValue(subStore.path)}, row);
    if (rc == DB_OK) {
        found = {asInt64(row[0]), asInt64(row[1])};
        return DB_OK;
    }
    if (rc != DB_NO_DATA) return rc;
    if ((rc = call.exec(kNewCacheSql, {DBValue(subStore.path)})) != DB_OK) return rc;
    found.cacheId = call.lastInsertId();
    rc = call.exec(kNewAccessPathSql, {DBValue(subStore.clientId), DBValue(found.cacheId), DBValue(subStore.path)});
    if (rc != DB_OK) return rc;
    found.id = call.lastInsertId();
    return DB_OK;
}

int addSubStore(ProcCall& call, long long storeId, long long groupNumber, const SubStoreWanted& subStore,
                long long now, long long& subStoreId) {
    AccessPath path;
    int rc = accessPathOf(call, subStore, path);
    if (rc != DB_OK) return rc;
    DBRowValues next;
    if ((rc = call.queryOne(kNextSubStoreSql, {}, next)) != DB_OK) return rc;
    subStoreId = asInt64(next[0]);
    return call.exec(kNewSubStoreSql, {DBValue(storeId), DBValue(subStoreId), DBValue(groupNumber),
                                       DBValue(path.cacheId), DBValue(path.id), DBValue(subStore.clientId),
                                       DBValue(now)});
}

// Makes the store on the first sub-store's access path (none without
// sub-stores) and ties it to the copy; out gets the store's ids.
int addStore(ProcCall& call, const StoreWanted& wanted, long long now, DBRowValues& out) {
    AccessPath path;
    int rc = wanted.subStores.empty() ? DB_OK : accessPathOf(call, wanted.subStores.front(), path);
    if (rc != DB_OK) return rc;
    const std::string name = "SIDB_" + std::to_string(wanted.copyId);
    rc = call.exec(kNewStoreSql, {DBValue(name), DBValue(path.cacheId), DBValue(path.id), DBValue(wanted.clientId),
                                  DBValue(now), DBValue(static_cast<long long>(wanted.subStores.size()))});
    if (rc != DB_OK) return rc;
    const long long storeId = call.lastInsertId();
    if ((rc = call.exec(kCopyStoreSql, {DBValue(storeId), DBValue(wanted.copyId)})) != DB_OK) return rc;
    if ((rc = call.exec(kCopyLinkSql, {DBValue(wanted.copyId), DBValue(storeId)})) != DB_OK) return rc;
    out[col::o_SIDBStoreId] = storeId;
    out[col::o_cacheId] = path.cacheId;
    out[col::o_accessPathId] = path.id;
    out[col::o_ClientId] = wanted.clientId;
    return DB_OK;
}

int configureSIDBStoreBody(ProcCall& call) {
    StoreWanted wanted;
    if (!readRequest(call.textInput(0), wanted)) {
        call.setError("not a dedup configuration request");
        return DB_BAD_CALL;
    }
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {DBValue(wanted.copyId)}, copy);
    if (rc == DB_NO_DATA) call.setError("copy " + std::to_string(wanted.copyId) + " does not exist");
    if (rc != DB_OK) return rc;
    DBRowValues out(zkfam::MMS2ConfigureSIDBStoreAndSubStoreInfo_columnCount, DBValue(0LL));
    out[col::o_errorStr] = std::string();
    const long long now = zk::seams::nowSeconds();
    if ((rc = addStore(call, wanted, now, out)) != DB_OK) return rc;
    for (size_t i = 0; i < wanted.subStores.size(); ++i) {
        long long subStoreId = 0;
        rc = addSubStore(call, asInt64(out[col::o_SIDBStoreId]), static_cast<long long>(i), wanted.subStores[i], now,
                         subStoreId);
        if (rc != DB_OK) return rc;
        if (i == 0) out[col::o_SubStoreId] = subStoreId;
    }
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("MMS2ConfigureSIDBStoreAndSubStoreInfo", &configureSIDBStoreBody,
                              {kCopySql, kAccessPathSql, kNewCacheSql, kNewAccessPathSql, kNewStoreSql,
                               kNextSubStoreSql, kNewSubStoreSql, kCopyStoreSql, kCopyLinkSql});

}  // namespace
}  // namespace archmgr::catalog
