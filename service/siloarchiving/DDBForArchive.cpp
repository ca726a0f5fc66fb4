// The dedup databases that a silo job archives: the stores of the silo copy's
// dedup copy that are ready (sealed, with data, and with a volume the silo copy
// holds) are marked with the job, and every store so marked, also by an earlier
// call of the job, is listed sub-store by sub-store with the path and login of
// its access path. The mark and the reads stand alone: a later failure leaves
// the marks written.
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "Db/Cursor/IdxAccessPathLogins.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "Db/Tbl/IdxSIDBSubStore.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/siloarchiving/SiloMsgs.h"
#include "service/siloarchiving/SiloPeer.h"

namespace {

constexpr const char* kTag = "AMHX::ListDDBForArchive";
constexpr int kDDBArchiveEnabled = 0x20000;

// The stores of the dedup copy that the silo copy may archive now.
constexpr const char* kEligibleStores =
    "SIDBStoreId IN (SELECT DISTINCT S.SIDBStoreId FROM archCopySIDBStore S, MMVolume V \t\tWHERE S.CopyId = %d AND "
    "V.SIDBStoreId = S.SIDBStoreId AND V.SiloStatus IN (2, 3)) \t\tAND SealedTime > 0 AND FirstBackupTime > 0 AND "
    "TotalDataSizeBytes > 0 AND SIDBSiloStatus IN (0, 1)";

// One sub-store of a marked store.
struct StorePath_t {
    int32_t SIDBStoreId = 0;
    int32_t QuadrelId = 0;
    int32_t SubStoreId = 0;
    int32_t IdxAccessPathId = 0;
};

struct Login {
    std::string path, userName, password;
};

// What the listing reads of a copy.
struct CopyLink {
    int sourceCopyId = 0;
    int dedupeFlags = 0;
};

class DDBForArchive {
public:
    DDBForArchive(ArchiveManagerHX& hx, const ZKA_ListDDBForArchiveReq_t& req)
        : m_hx(hx), m_req(req), m_jobId(static_cast<long long>(req.jobId)), m_jobMark(amhx::idValue(req.jobId)) {}

    // 0 after a listing with entries, else the send result.
    int serve() {
        if (ArchiveManagerHX::diagnosticLogging > 0)
            m_hx.log().DebugJob(kTag, m_jobId, "Called for SILO copy [%lu]", static_cast<unsigned long>(m_req.copyId));
        m_reply.status = list();
        const int sent = m_hx.sendRequestReply(&m_reply, sizeof(m_reply));
        return m_reply.numOfEntries > 0 && m_reply.status == amhx::kStatusSuccess ? 0 : sent;
    }

private:
    int list() {
        const int siloCopyId = amhx::column32(m_req.copyId).value_or(0);
        if (amhx::siloarchiving::peerServesSiloCopy(m_hx, kTag, m_jobId, siloCopyId) !=
            ArchiveManagerHX::PeerAccess::Allowed)
            return amhx::kStatusFailed;
        CopyLink silo, dedup;
        if (!readCopy(siloCopyId, silo, "needToRunDDBArchive for SILO copy [%lu]: %s",
                      static_cast<unsigned long>(m_req.copyId)))
            return amhx::kStatusFailed;
        m_dedupCopyId = silo.sourceCopyId;
        if (!readCopy(m_dedupCopyId, dedup, "needToRunDDBArchive for dedup copy [%d]: %s", m_dedupCopyId))
            return amhx::kStatusFailed;
        if ((dedup.dedupeFlags & kDDBArchiveEnabled) == 0) return amhx::kStatusSuccess;
        if (!markStores() || !gatherSubStores()) return amhx::kStatusFailed;
        logAccessPathIds();
        if (m_subStores.empty()) return amhx::kStatusSuccess;
        if (!makeEntries()) return amhx::kStatusOutOfMemory;
        return fillLogins();
    }

    // The copy's row into copy: false (logged without job id) on an error or a missing row.
    template <class Id>
    bool readCopy(int copyId, CopyLink& copy, const char* failure, Id shownId) {
        ArchGroupCopy table(nullptr);
        table.setIsolationType(amhx::kIsolationNoTran);
        table.setWhere("id = %d", copyId);
        const int rc = getOneRow(table, false, -1, 0);
        if (rc != zk::db::DB_OK) {
            m_hx.log().debug(failure, shownId, table.getErrorStr(rc));
            return false;
        }
        copy.sourceCopyId = table.getDataPtr()->sourceCopyId;
        copy.dedupeFlags = table.getDataPtr()->dedupeFlags;
        return true;
    }

    bool markStores() {
        IdxSIDBStore stores(nullptr);
        stores.setWhere(kEligibleStores, m_dedupCopyId);
        const int rc = stores.rowUpdate("SIDBSiloJobId = %lld", m_jobMark);
        if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return true;
        m_hx.log().DebugJob(kTag, m_jobId, "Failed to set SIDBSiloJobId for copyId [%d]: %s", m_dedupCopyId,
                            stores.getErrorStr(rc));
        return false;
    }

    // The sub-stores of every store that carries the job's mark, in store order.
    bool gatherSubStores() {
        IdxSIDBStore stores(nullptr);
        stores.setIsolationType(amhx::kIsolationNoTran);
        stores.setOrderBy("SIDBStoreId");
        stores.setWhere("SIDBStoreId IN (SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = %d) AND "
                        "SIDBSiloJobId = %lld",
                        m_dedupCopyId, m_jobMark);
        int state = 0, rc;
        while ((rc = getNextRow(stores, &state, -1, 0)) == zk::db::DB_OK)
            if (!gatherSubStoresOf(stores.getDataPtr()->SIDBStoreId, stores.getDataPtr()->QuadrelId)) return false;
        if (rc == zk::db::DB_NO_DATA) return true;
        m_hx.log().DebugJob(kTag, m_jobId, "Failed to get IdxSIDBStore entries for copyId [%d]: %s", m_dedupCopyId,
                            stores.getErrorStr(rc));
        return false;
    }

    bool gatherSubStoresOf(int storeId, int quadrelId) {
        IdxSIDBSubStore subStores(nullptr);
        subStores.setIsolationType(amhx::kIsolationNoTran);
        subStores.setWhere("SIDBStoreId = %d", storeId);
        int state = 0, rc;
        while ((rc = getNextRow(subStores, &state, -1, 0)) == zk::db::DB_OK) {
            const IdxSIDBSubStore_t& row = *subStores.getDataPtr();
            m_subStores.push_back({storeId, quadrelId, row.SubStoreId, row.IdxAccessPathId});
            m_accessPathIds.insert(row.IdxAccessPathId);
        }
        if (rc == zk::db::DB_NO_DATA) return true;
        m_hx.log().DebugJob(kTag, m_jobId, "Failed to get IdxSIDBSubStore entries for copyId [%d] SIDBStoreId [%d]: %s",
                            m_dedupCopyId, storeId, subStores.getErrorStr(rc));
        return false;
    }

    void logAccessPathIds() {
        for (int id : m_accessPathIds) m_idList += (m_idList.empty() ? "" : ",") + std::to_string(id);
        if (ArchiveManagerHX::diagnosticLogging > 0)
            m_hx.log().DebugJob(kTag, m_jobId, "Got IdxAccessPathId [%s] for copyId [%d]", m_idList.c_str(),
                                m_dedupCopyId);
    }

    bool makeEntries() {
        try {
            m_entries.resize(m_subStores.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (size_t i = 0; i < m_subStores.size(); ++i) {
            const StorePath_t& from = m_subStores[i];
            m_entries[i].quadrelId = from.QuadrelId;
            m_entries[i].SIDBStoreId = from.SIDBStoreId;
            m_entries[i].subStoreId = from.SubStoreId;
            m_entries[i].accessPathId = from.IdxAccessPathId;
        }
        m_reply.entries = m_entries.data();
        m_reply.numOfEntries = static_cast<uint32_t>(m_entries.size());
        return true;
    }

    // Each entry gets the path and login of its access path, read in one
    // statement; on a failed read the entries filled so far go out with status 2.
    int fillLogins() {
        IdxAccessPathLogins paths(nullptr);
        paths.setIsolationType(amhx::kIsolationNoTran);
        paths.setValues(m_idList.c_str());
        int state = 0, rc;
        while ((rc = getNextRow(paths, &state, -1, 0)) == zk::db::DB_OK) {
            const IdxAccessPathLogins_t& row = *paths.getDataPtr();
            const Login& login = m_logins[row.IdxAccessPathId] = {row.Path, row.Username, row.Password};
            for (DDBPathMsgs_t& entry : m_entries) {
                if (entry.accessPathId != row.IdxAccessPathId) continue;
                entry.path = login.path.c_str();
                entry.userName = login.userName.c_str();
                entry.password = login.password.c_str();
            }
        }
        if (rc == zk::db::DB_NO_DATA) return amhx::kStatusSuccess;
        m_hx.log().DebugJob(kTag, m_jobId, "Failed to get IdxAccessPath entries for IdxAccessPathId [%s]: %s",
                            m_idList.c_str(), paths.getErrorStr(rc));
        return amhx::kStatusFailed;
    }

    ArchiveManagerHX& m_hx;
    const ZKA_ListDDBForArchiveReq_t& m_req;
    const long long m_jobId;    // the word as sent, which tags the log lines
    const long long m_jobMark;  // the job as its column holds it
    int m_dedupCopyId = 0;
    std::vector<StorePath_t> m_subStores;
    std::set<int> m_accessPathIds;
    std::string m_idList;  // the access path ids in ascending order: "3,7,12"
    std::map<int, Login> m_logins;  // by access path id: the texts the entries point to
    std::vector<DDBPathMsgs_t> m_entries;
    ZKA_ListDDBForArchiveResp_t m_reply;
};

}  // namespace

int ArchiveManagerHX::ListDDBForArchive(ZKA_ListDDBForArchiveReq_t* req) {
    return DDBForArchive(*this, *req).serve();
}
