#pragma once
// The provisioned storage rows of every device and library, as the usage
// report and the secret rotation read them.
#include <vector>

#include "Db/Proc/MMGetTarnelStorage.h"

namespace amtarnel {

// Every row that MMGetTarnelStorage gives, read without a transaction;
// forSecretRotation selects the rotation's reading. 0 (also when there is
// none), or the read's error code with rows cleared: a failed read is not
// taken for the end of the list.
int readAllProvisionedStorage(bool forSecretRotation, std::vector<MMGetTarnelStorage_t>& rows);

}  // namespace amtarnel
