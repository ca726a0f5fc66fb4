// Who sent the request being served, as the session vouches for it: the name
// a peer authenticated with, never a name the request carries.
#include <string>

#include "Db/Tbl/APP_Client.h"
#include "catalog/access/MMMiscDB.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/COxString.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "platform/net/ZkSessionSend.h"

namespace {

using PeerAccess = ArchiveManagerHX::PeerAccess;

// A client by name or host name; an unknown or ambiguous name is refused.
PeerAccess resolveClient(const char* name, int& clientId) {
    if (!name || !*name) return PeerAccess::Refused;
    MMDebug mmLog;
    APP_Client_t client;
    const int rc = MMMiscDB(mmLog).getInfoByClientName(name, client, nullptr);
    if (rc == zk::db::DB_OK && client.id >= 1) {
        clientId = client.id;
        return PeerAccess::Allowed;
    }
    if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA || rc == MMMiscDB::kAmbiguousClientName)
        return PeerAccess::Refused;
    return PeerAccess::Failed;
}

}  // namespace

bool ArchiveManagerHX::requestFromHostProcess() {
    return m_noSession != 0 || (m_session && m_session->peerIsLocalHostProcess());
}

ArchiveManagerHX::PeerAccess ArchiveManagerHX::peerClientId(int& clientId) {
    COxString name;
    if (!m_session || m_session->getRemoteClientInfo(name) != 1) return PeerAccess::Refused;
    return resolveClient(name.c_str(), clientId);
}

ArchiveManagerHX::PeerAccess ArchiveManagerHX::peerActsFor(const char* clientName) {
    if (requestFromHostProcess()) return PeerAccess::Allowed;
    int peer = 0, named = 0;
    PeerAccess access = peerClientId(peer);
    if (access != PeerAccess::Allowed) return access;
    access = resolveClient(clientName, named);
    if (access != PeerAccess::Allowed) return access;
    return peer == named ? PeerAccess::Allowed : PeerAccess::Refused;
}
