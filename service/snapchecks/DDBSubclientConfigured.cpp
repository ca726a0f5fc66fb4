// Whether a media agent already protects its dedup databases: the client's
// first subclient, among the backup sets of its file-system agent, whose "DDB
// Backup" property is set and that is neither deleted nor uninstalled. Only
// reads: the caller's transaction is handed on and never ended here.
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/ClientApplicationList.h"
#include "platform/clients/Subclient.h"
#include "platform/clients/ZKApplicationType.h"
#include "platform/clients/ZKClient.h"

namespace {

constexpr const char* kTag = "ArchiveManagerHX::isDDBSubClientConfigured";
constexpr const char* kSource = "amhxqueries";
constexpr const char* kFixedText = "Failed to create ApplicationId (default).";
// Clients of this release or older cannot back up a dedup database.
constexpr unsigned long kLastReleaseWithout = 13;

// The client's first file-system agent type, or 0 when it has none.
unsigned long fileSystemType(int clientId, DBtran* tran) {
    std::vector<unsigned long> types;
    std::vector<std::string> names;
    ClientApplicationList::getApplicationTypes(types, names, static_cast<unsigned long>(clientId), tran, 1);
    for (unsigned long type : types)
        if (isFileSystemAppType(type)) return type;
    return 0;
}

}  // namespace

int ArchiveManagerHX::isDDBSubClientConfigured(int clientId, bool& found, int& subclientId,
                                               unsigned long& origQuadrelId, DBtran* tran) {
    unsigned long release = 0;
    if (int rc = ZKClient(kLocalDeployment, static_cast<unsigned long>(clientId)).getReleaseId(release, nullptr)) {
        log().Error(kTag, "Error to get the releaseId for clientId[%d] due to error[%d]", clientId, rc);
        return -1;
    }
    found = false;
    if (release <= kLastReleaseWithout) return 0;
    const unsigned long appType = fileSystemType(clientId, tran);
    if (appType == 0) {
        log().Error(kTag, "Error getting appTypeId for  client[%d]", clientId);
        return 0;
    }
    std::vector<unsigned long> backupSets, flags;
    std::vector<std::string> backupSetNames;
    if (int rc = ClientApplicationList::getBackupSetList(backupSets, backupSetNames, flags,
                                                         static_cast<unsigned long>(clientId), appType, 0, tran, 1)) {
        log().Error(kTag, ":%s:%d: Failed to get BackupSet List  for clientId %d due to error %d, string: %s", kSource,
                    __LINE__, clientId, rc, kFixedText);
        return -1;
    }
    for (unsigned long backupSet : backupSets) {
        std::vector<unsigned long> subclients;
        std::vector<std::string> subclientNames;
        if (int rc = ClientApplicationList::getSubclientList(subclients, subclientNames, static_cast<int>(appType),
                                                             backupSet, tran, 1)) {
            log().Error(kTag, ":%s:%d: Failed to get Subclient List for clientId %d due to error %d", kSource, __LINE__,
                        clientId, rc);
            return -1;
        }
        for (unsigned long id : subclients) {
            Subclient subclient(id);
            bool isDDBBackup = false, deleted = false, uninstalled = false;
            int rc = subclient.getDDBbackupFlag(isDDBBackup, nullptr);
            if (rc == 0) rc = subclient.isDeleted(deleted, nullptr);
            if (rc == 0) rc = subclient.isUninstalled(uninstalled, tran);
            if (rc != 0) {
                log().Error(kTag, ":%s:%d: Failed to get DDB Backup flag  for subclientId %lu due to error %d, string: %s",
                            kSource, __LINE__, id, rc, kFixedText);
                return -1;
            }
            if (!isDDBBackup || deleted || uninstalled) continue;
            log().Debug(kTag, "Found DDB Subclient[%lu]", id);
            subclientId = static_cast<int>(id);
            subclient.getOrigQDId(origQuadrelId, nullptr);  // an unknown origin leaves the output as it was
            found = true;
            return 0;
        }
    }
    log().Debug(kTag, "No DDB Subclient found. Need to create for clientId[%d].", clientId);
    return 0;
}
