// The DDB-backup subclient of a media agent: backs up the media agent's
// deduplication databases (content "/%DDB%") on the DDB-backup schedule,
// with three data readers; the media agent's file-system agent is made first
// when it has none.
#include "Db/Tbl/simInstalledPackages.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/policycreation/SystemSubclientCreation.h"

namespace {

using amhx::policycreation::SystemSubclientCreation;

constexpr int kDataReaders = 3;
// The lowest service pack whose clients read with several readers in a drive.
constexpr int kMultipleReadersServicePack = 17;

bool announce(SystemSubclientCreation& c) {
    c.log().Debug(c.tag(), "Create a new DDB subclient on clientId[%d] assigned to archGroupId[%d]", c.clientId(),
                  c.archGroupId());
    return true;
}

// The flag is set before the copy, and a non-zero code from either setter ends the step with what
// failAt returns. When the flag fails, the copy is not attempted.
bool setBackupFlagAndCopy(SystemSubclientCreation& c) {
    const int copyId = c.ddbBackupCopyId();
    if (const int rc = c.subclient().setDDBbackupFlag(true, c.tran()))
        return c.failAt(SUBCLIENT_AT, "Failed to set DDB flag on subclient[%d]  for clientId %d due to error %d",
                        c.subclientId(), c.clientId(), rc);
    // A copy id of 0 or below means that no backup copy was named: the subclient gets the flag
    // alone and the step succeeds.
    if (copyId <= 0) return true;
    if (const int rc = c.subclient().setDDBBackupCopy(static_cast<unsigned long>(copyId), c.tran()))
        return c.failAt(SUBCLIENT_AT,
                        "Failed to set DDB backup copyId[%d] on subclient[%d]  for clientId %d due to error %d", copyId,
                        c.subclientId(), c.clientId(), rc);
    return true;
}

// Failures here are reported and passed over.
void allowMultipleReadersWithinDrive(SystemSubclientCreation& c) {
    SimInstalledPackages packages(c.tran());
    // The query itself is the service-pack test: a client whose HighestSP is 16 yields no row, one
    // at 17 yields a row. The row's content is not read, only whether one came back.
    packages.setWhere("Clientid = %d AND HighestSP >= %d", c.clientId(), kMultipleReadersServicePack);
    int state = 0;
    const int rc = getNextRow(packages, &state, -1, 0);
    // No row is the ordinary answer for a client on a lower service pack, so it returns without a
    // log line, unlike a database error.
    if (rc == zk::db::DB_NO_DATA) return;
    if (rc != zk::db::DB_OK) {
        // The result of failAt is dropped here, so setReaders goes on as if nothing had failed.
        c.failAt(SUBCLIENT_AT, "Soft Failure: Failed to fetch service-pack of clientId [%d] due to error %d",
                 c.clientId(), rc);
        return;
    }
    if (const int set = c.subclient().setAllowMultipleReadersWithinDrive(1, c.tran()))
        c.failAt(
            SUBCLIENT_AT,
            "Soft Failure: Failed to allow multiple data readers within a drive on subclient[%d]  for clientId [%d] "
            "due to error %d",
            c.subclientId(), c.clientId(), set);
}

// The reader count is required and ends the step when it cannot be set. The drive option after it
// is optional, so the step returns true whatever becomes of that.
bool setReaders(SystemSubclientCreation& c) {
    if (const int rc = c.subclient().setNumberOfReaders(kDataReaders, c.tran()))
        return c.failAt(SUBCLIENT_AT,
                        "Failed to set number of readers [%d] on subclient[%d]  for clientId [%d] due to error %d",
                        kDataReaders, c.subclientId(), c.clientId(), rc);
    allowMultipleReadersWithinDrive(c);
    return true;
}

// The functions above are reached only through these hook fields. beforeContent stays null because
// this kind has no step of its own there.
const amhx::policycreation::SystemSubclientKind kDDBBackup = {
    .tag = "ArchiveManagerHX::createDDBSubclient",
    .subclientName = "DDBBackup",
    .description = "System created DDB Backup subclient",
    .contentPlaceholder = "%DDB%",
    .scheduleKind = 32,
    .createsAgent = true,
    .readsPolicyOfAnyId = false,
    .unixSnapshotOption = true,
    .reportsOldClient = true,
    .afterStart = announce,
    .afterId = setBackupFlagAndCopy,
    .afterDescription = setReaders,
    .beforeContent = nullptr,
};

}  // namespace

int ArchiveManagerHX::createDDBSubclient(int clientId, int archGroupId, int& subclientId, DBtran* tran,
                                         int ddbBackupCopyId) {
    // The copy id travels inside the creation object, where setBackupFlagAndCopy reads it back.
    return SystemSubclientCreation(*this, kDDBBackup, clientId, archGroupId, tran, ddbBackupCopyId).run(subclientId);
}
