/*
 * Decides whether the peer of a session gets a copy's keys, by narrowing in steps. A request from
 * the host process passes at once; another peer must act for the host name given, then resolve to
 * a client id, and that client must host a data path of the copy. A read that fails refuses just
 * as a plain no does.
 */
#include "service/restorelookups/KeyReceiver.h"

#include "Db/Tbl/MMDataPath.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/common/CatalogReads.h"

namespace amhx {
namespace {

using Access = ArchiveManagerHX::PeerAccess;

// 1 when the client hosts a data path of the copy, 0 when not, -1 on a failed read.
int hostsDataPathOf(ArchiveManagerHX& hx, const char* tag, long long jobId, int clientId, int copyId) {
    MMDataPath path(nullptr);
    path.setIsolationType(kIsolationNoTran);
    path.setWhere("CopyId = %d AND HostClientId = %d", copyId, clientId);
    path.setTop(1);
    const int rc = getOneRow(path, false, -1, 0);
    if (rc == zk::db::DB_OK) return 1;
    if (rc == zk::db::DB_NO_DATA) return 0;
    hx.log().DebugJob(tag, jobId, "Failed to read the data paths of copy [%d]: %s", copyId, path.getErrorStr(rc));
    return -1;
}

}  // namespace

bool mayReceiveCopyKeys(ArchiveManagerHX& hx, const char* tag, long long jobId, const char* hostName, int copyId) {
    if (hx.requestFromHostProcess()) return true;
    int peer = 0;
    Access access = hx.peerActsFor(hostName);
    // The second call fills peer and runs only after the first allowed it; its result replaces
    // access, so the one check below covers both steps.
    if (access == Access::Allowed) access = hx.peerClientId(peer);
    if (access != Access::Allowed) {
        hx.log().DebugJob(tag, jobId, "%s", access == Access::Failed
                                              ? "Failed to resolve the peer of the session: no key is sent."
                                              : "The media agent named is not the peer of the session: no key is sent.");
        return false;
    }
    const int hosts = hostsDataPathOf(hx, tag, jobId, peer, copyId);
    if (hosts == 0)
        hx.log().DebugJob(tag, jobId, "Client [%d] serves no data path of copy [%d]: no key is sent.", peer, copyId);
    // Only 1 grants. A failed read (-1) was already logged in hostsDataPathOf, which is why only 0
    // is logged here.
    return hosts == 1;
}

}  // namespace amhx
