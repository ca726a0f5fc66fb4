#pragma once
// The one catalogue write of a usage report or a secret rotation.
#include <string>

class DBtran;

namespace amhx::cloud {

// Runs MMUpdateTarnelStorage (device-usage XML, credentials XML, 1 for usage
// or 0 for credentials, the usage argument) on the caller's transaction, else
// on one of its own that is committed when the procedure succeeds and rolled
// back otherwise; a caller's transaction is never committed or rolled back
// here. 0, or the failing start's, procedure's or commit's code.
int runStorageUpdate(DBtran* tran, const std::string& deviceUsageXml, const std::string& credentialsXml,
                     int usageUpdate, int usageArgument);

}  // namespace amhx::cloud
