// Body of the procedure ArchSetBackupCopyFallenBehindInfo: sets the policy's
// backup-copy fallen-behind alert (enabled, then its thresholds in days and
// hours; 0 leaves the alert manager's default). A policy that has the alert
// already gets the new settings.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kSetSql =
    "INSERT INTO archBackupCopyFallenBehindAlert (archGroupId, enabled, thresholdDays, thresholdHours)"
    " VALUES (?, ?, ?, ?) ON CONFLICT (archGroupId) DO UPDATE SET enabled = excluded.enabled,"
    " thresholdDays = excluded.thresholdDays, thresholdHours = excluded.thresholdHours";

int setFallenBehindInfoBody(zk::db::ProcCall& call) {
    return call.exec(kSetSql, {call.input(0), call.input(1), call.input(2), call.input(3)});
}

const zk::db::ProcRegistrar registrar("ArchSetBackupCopyFallenBehindInfo", &setFallenBehindInfoBody, {kSetSql});

}  // namespace
}  // namespace archmgr::catalog
