// Who may have the backup key of an archive file being written: the client
// whose data it protects and the media agents that write it, for the job that
// writes it, and no one else outside the server.
#include "Db/Cursor/archJobResources.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/keyrequests/BackupKeyPeer.h"

namespace {

constexpr const char* kTag = "AMHX::peerMayHaveBackupKey";
// The database layer's fetch arguments of the reservation walk.
constexpr int kFetchTimeout = 30;
constexpr int kFetchFlags = 3;

using PeerAccess = ArchiveManagerHX::PeerAccess;

PeerAccess fromRead(int rc) {
    if (rc == zk::db::DB_OK) return PeerAccess::Allowed;
    return rc == zk::db::DB_NO_DATA ? PeerAccess::Refused : PeerAccess::Failed;
}

// The client that owns the archive file when it was written by the job.
PeerAccess owningClient(int jobId, uint64_t archFileId, uint64_t quadrelId, int& clientId) {
    ArchFile file(nullptr);
    amhx::readOutsideTran(file, nullptr);
    file.setWhere("id = %lld AND quadrelId = %lld", amhx::idValue(archFileId), amhx::idValue(quadrelId));
    PeerAccess access = fromRead(getOneRow(file, false, -1, 0));
    if (access != PeerAccess::Allowed) return access;
    if (file.getDataPtr()->jobId != jobId) return PeerAccess::Refused;
    APP_Application subclient(nullptr);
    amhx::readOutsideTran(subclient, nullptr);
    subclient.setWhere("id = %d", file.getDataPtr()->appId);
    access = fromRead(getOneRow(subclient, false, -1, 0));
    if (access == PeerAccess::Allowed) clientId = subclient.getDataPtr()->clientId;
    return access;
}

// Whether the client is a media agent holding a reservation of the job.
PeerAccess reservedMediaAgent(int jobId, int clientId) {
    ArchJobResources resources(nullptr);
    resources.setIsolationType(amhx::kIsolationNoTran);
    resources.setValues(jobId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(resources, &state, kFetchTimeout, kFetchFlags)) == zk::db::DB_OK)
        if (resources.getDataPtr()->ClientId == clientId) return PeerAccess::Allowed;
    return rc == zk::db::DB_NO_DATA ? PeerAccess::Refused : PeerAccess::Failed;
}

}  // namespace

ArchiveManagerHX::PeerAccess amhx::keyrequests::peerMayHaveBackupKey(ArchiveManagerHX& hx, long long jobId,
                                                                    uint64_t archFileId, uint64_t quadrelId) {
    if (hx.requestFromHostProcess()) return PeerAccess::Allowed;
    int peer = 0, owner = 0;
    PeerAccess access = hx.peerClientId(peer);
    // A job too wide for its column wrote no archive file: as for a file of
    // another job.
    const auto job = amhx::column32(static_cast<uint64_t>(jobId));
    if (access == PeerAccess::Allowed)
        access = job ? owningClient(*job, archFileId, quadrelId, owner) : PeerAccess::Refused;
    if (access == PeerAccess::Allowed && peer != owner) access = reservedMediaAgent(*job, peer);
    if (access == PeerAccess::Refused)
        hx.log().DebugJob(kTag, jobId, "Backup key of archive file [%llu] refused to a peer outside the job",
                          static_cast<unsigned long long>(archFileId));
    else if (access == PeerAccess::Failed)
        hx.log().DebugJob(kTag, jobId, "Failed to read who may have the backup key of archive file [%llu]",
                          static_cast<unsigned long long>(archFileId));
    return access;
}
