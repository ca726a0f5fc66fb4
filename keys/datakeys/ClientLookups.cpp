// A client's network password, and the client and subclient of an
// application or an archive file.
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/MMMiscDB.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/clients/ClientProperties.h"
#include "platform/clients/ZKClient.h"
#include "platform/log/EvDebug.h"

namespace {
constexpr const char* kPasswordTag = "getClientInfo";
}  // namespace

// Works in two steps, as the password is read for the physical node behind the client and not for
// the client id itself. Either step failing gives -1.
int AMEncryption::getClientNetPassword(int clientId, std::string& password) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    unsigned long node = 0;
    if (ClientProperties(static_cast<unsigned long>(clientId)).getCurrentPhysicalNode(node) != 0) {
        log.write(kPasswordTag, "Failed to get physical machine node ID for client %d", clientId);
        return -1;
    }
    if (ZKClient(node).getPassword(password) != 0) {
        log.write(kPasswordTag, "Failed to retrieve network password for client %lu.", node);
        return -1;
    }
    return 0;
}

int AMEncryption::getClientNetPassword(const char* clientName, std::string& password, bool) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    const char* name = clientName ? clientName : "";
    MMDebug mmLog;
    APP_Client_t client;
    const int rc = MMMiscDB(mmLog).getInfoByClientName(name, client, nullptr);
    // Both conditions must hold: a lookup that succeeds but yields an id below 1 counts as not
    // found and goes on to the second lookup by name below.
    if (rc == 0 && client.id >= 1) return getClientNetPassword(client.id, password);
    // An ambiguous name ends the search here. Going on to the second lookup could settle on one of
    // the namesakes and return the wrong client's password.
    if (rc == MMMiscDB::kAmbiguousClientName) {
        log.write(kPasswordTag, "Error: Multiple clients exists with same hostname/name [%s].", name);
        return -1;
    }
    // A client id too wide for its column names no client.
    unsigned long id = 0;
    const bool found = ZKClient(std::string(name)).getClientId(id) == 0 && id != 0;
    // Narrowing is checked because a plain cast would keep the low 32 bits: where unsigned long
    // has 64 bits, 4294967301 would become client 5 and fetch that client's password.
    const auto clientId = amhx::column32(id);
    if (!found || !clientId) {
        log.write(kPasswordTag,
                  "Failed to get client info for client [%s]. ADVICE: Please check client name/hostname is same in "
                  "both registry and client properties.",
                  name);
        return -1;
    }
    return getClientNetPassword(*clientId, password);
}

// The subclient id is the application row's own id, so on success it equals appId; the query
// really serves to find the client. On failure the database code is returned and both outputs stay
// unset.
int AMEncryption::appToSubclientId(int appId, int& clientId, int& subclientId) {
    APP_Application table(nullptr);
    table.setWhere("id = %d", appId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        EvDebug().Error("appToSubclientId", "Can't find clientId via appId [%d]: %s", appId, table.getErrorStr(rc));
        return rc;
    }
    clientId = table.getDataPtr()->clientId;
    subclientId = table.getDataPtr()->id;
    return 0;
}

// Goes from the archive file to its appId and lets appToSubclientId do the rest, so a non-zero
// result may come from either query.
int AMEncryption::archFileToSubclientId(int quadrelId, int archFileId, int& clientId, int& subclientId) {
    ArchFile table(nullptr);
    table.setWhere("id = %d AND quadrelId = %d", archFileId, quadrelId);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        EvDebug().Error("archFileToSubclientId", "Can't find archFile [%d]: %s", archFileId, table.getErrorStr(rc));
        return rc;
    }
    return appToSubclientId(table.getDataPtr()->appId, clientId, subclientId);
}
