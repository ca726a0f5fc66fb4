/*
 * Decides whether the peer of the session may be served, by turning catalogue look-ups into
 * Allowed, Refused or Failed. Both entry points let a request from the host process through
 * without any look-up; otherwise they resolve the peer's client id first and then ask the
 * catalogue about that id. The first answer other than Allowed ends the check and goes back to the
 * caller.
 */
#include "frame/ArchiveManagerHX.h"
#include "service/siloarchiving/SiloPeer.h"

#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMHost.h"

namespace amhx::siloarchiving {
namespace {

using Access = ArchiveManagerHX::PeerAccess;

// No row is an answer and not an error: DB_NO_DATA becomes Refused, while every other code except
// DB_OK becomes Failed, which keeps a denied peer apart from an unreadable catalogue.
Access accessOf(int rc) {
    if (rc == zk::db::DB_OK) return Access::Allowed;
    return rc == zk::db::DB_NO_DATA ? Access::Refused : Access::Failed;
}

// The source copy of a copy; 0 when it has none or is not found.
int sourceCopyOf(int copyId, int& sourceCopyId) {
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(kIsolationNoTran);
    copy.setWhere("id = %d", copyId);
    const int rc = getOneRow(copy, false, -1, 0);
    sourceCopyId = rc == zk::db::DB_OK ? copy.getDataPtr()->sourceCopyId : 0;
    // A copy that is not found still reports DB_OK with source 0, so the caller goes on to the
    // data-path check; only a real read error is passed on.
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

Access hostsDataPathOfEither(int clientId, int copyId, int sourceCopyId) {
    MMDataPath path(nullptr);
    path.setIsolationType(kIsolationNoTran);
    // For copy 12 with source copy 7 this reads IN (12, 7), and without a source IN (12, 0). One
    // matching row is enough, hence the top of 1.
    path.setWhere("HostClientId = %d AND CopyId IN (%d, %d)", clientId, copyId, sourceCopyId);
    path.setTop(1);
    return accessOf(getOneRow(path, false, -1, 0));
}

// The peer's client id, with the refusal or failure logged.
Access remotePeer(ArchiveManagerHX& hx, const char* tag, long long jobId, int& clientId) {
    const Access access = hx.peerClientId(clientId);
    if (access != Access::Allowed)
        hx.log().DebugJob(tag, jobId, "%s",
                          access == Access::Failed ? "Failed to resolve the peer of the session."
                                                   : "The peer of the session is not a known client: the request is refused.");
    return access;
}

// role: what the peer had to be ("a media agent", ...).
void logDenied(ArchiveManagerHX& hx, const char* tag, long long jobId, int clientId, Access access,
               const char* role) {
    // Allowed matches neither branch, so callers hand over their result untested.
    if (access == Access::Refused)
        hx.log().DebugJob(tag, jobId, "Client [%d] is not %s: the request is refused.", clientId, role);
    else if (access == Access::Failed)
        hx.log().DebugJob(tag, jobId, "Failed to read whether client [%d] is %s.", clientId, role);
}

}  // namespace

Access peerServesSiloCopy(ArchiveManagerHX& hx, const char* tag, long long jobId, int copyId) {
    if (hx.requestFromHostProcess()) return Access::Allowed;
    int clientId = 0;
    Access access = remotePeer(hx, tag, jobId, clientId);
    if (access != Access::Allowed) return access;
    int sourceCopyId = 0;
    access = sourceCopyOf(copyId, sourceCopyId) == zk::db::DB_OK
                 ? hostsDataPathOfEither(clientId, copyId, sourceCopyId)
                 : Access::Failed;
    logDenied(hx, tag, jobId, clientId, access, "a media agent of the copy or of its source copy");
    return access;
}

Access peerIsMediaAgent(ArchiveManagerHX& hx, const char* tag, long long jobId) {
    if (hx.requestFromHostProcess()) return Access::Allowed;
    int clientId = 0;
    Access access = remotePeer(hx, tag, jobId, clientId);
    if (access != Access::Allowed) return access;
    MMDebug mmLog;
    MMHost_t host;
    // Only the return code counts here; the host record it fills is dropped.
    access = accessOf(MMHostDB(mmLog).getInfo(static_cast<unsigned long>(clientId), host, nullptr));
    logDenied(hx, tag, jobId, clientId, access, "a media agent");
    return access;
}

}  // namespace amhx::siloarchiving
