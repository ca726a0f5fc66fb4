// The index-backup subclient of a media agent: backs up the media agent's
// index (content "/%IDXDB%") on the index-backup schedule. It needs the
// media agent's file-system agent to be there already.
#include "frame/ArchiveManagerHX.h"
#include "platform/clients/SubclientConf.h"
#include "service/policycreation/SystemSubclientCreation.h"

namespace {

using amhx::policycreation::SystemSubclientCreation;

bool markAsIndexSubclient(SystemSubclientCreation& c) {
    SubclientConf conf(static_cast<unsigned long>(c.subclientId()));
    if (const int rc = conf.setIndexSubClient(true, c.tran()))
        return c.failAt(SUBCLIENT_AT,
                        "Failed to set Index Subclient flag on subclient[%d]  for clientId %d due to error %d",
                        c.subclientId(), c.clientId(), rc);
    return true;
}

const amhx::policycreation::SystemSubclientKind kIndexBackup = {
    .tag = "ArchiveManagerHX::createIndexSubclient",
    .subclientName = "IndexBackup",
    .description = "System created IndexBackup subclient",
    .contentPlaceholder = "%IDXDB%",
    .scheduleKind = 128,
    .createsAgent = false,
    .readsPolicyOfAnyId = true,
    .unixSnapshotOption = false,
    .reportsOldClient = false,
    .afterStart = nullptr,
    .afterId = nullptr,
    .afterDescription = nullptr,
    .beforeContent = markAsIndexSubclient,
};

}  // namespace

int ArchiveManagerHX::createIndexSubclient(int clientId, int archGroupId, int& subclientId, DBtran* tran) {
    return SystemSubclientCreation(*this, kIndexBackup, clientId, archGroupId, tran).run(subclientId);
}
