/*
 * Decides whether the peer of a session may touch what belongs to a copy, by looking for a data
 * path of that copy which the peer hosts. A request from the host process is allowed at once,
 * without a catalogue read. Otherwise the peer is first resolved to a client id, and only a
 * resolved id goes on to the MMDataPath query; an unresolved one is logged and its result handed
 * back unchanged.
 */
#include "frame/ArchiveManagerHX.h"
#include "service/common/CopyDataPathPeer.h"

#include "Db/Tbl/MMDataPath.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"

namespace amhx::common {
namespace {

using Access = ArchiveManagerHX::PeerAccess;

Access hostsDataPathOf(ArchiveManagerHX& hx, const char* tag, long long jobId, int clientId, int copyId) {
    MMDataPath path(nullptr);
    path.setIsolationType(kIsolationNoTran);
    path.setWhere("CopyId = %d AND HostClientId = %d", copyId, clientId);
    path.setTop(1);
    // One matching row is proof enough. No row is a refusal, while every other result is kept
    // apart as a failure, so that a database error does not look like a missing right.
    const int rc = getOneRow(path, false, -1, 0);
    if (rc == zk::db::DB_OK) return Access::Allowed;
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().DebugJob(tag, jobId, "Client [%d] serves no data path of copy [%d]: the request is refused.", clientId,
                          copyId);
        return Access::Refused;
    }
    hx.log().DebugJob(tag, jobId, "Failed to read the data paths of copy [%d]: %s", copyId, path.getErrorStr(rc));
    return Access::Failed;
}

}  // namespace

Access peerServesCopy(ArchiveManagerHX& hx, const char* tag, long long jobId, int copyId) {
    if (hx.requestFromHostProcess()) return Access::Allowed;
    int peer = 0;
    const Access access = hx.peerClientId(peer);
    if (access == Access::Allowed) return hostsDataPathOf(hx, tag, jobId, peer, copyId);
    hx.log().DebugJob(tag, jobId, "%s",
                      access == Access::Failed ? "Failed to resolve the peer of the session."
                                               : "The peer of the session is not a known client: the request is refused.");
    return access;
}

}  // namespace amhx::common
