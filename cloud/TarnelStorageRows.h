#pragma once
// The provisioned storage that a usage report or a secret rotation covers:
// every row of every device and library.
#include <vector>

#include "Db/Proc/MMGetTarnelStorage.h"

class AMTarnel;
class EvDebug;

namespace amhx::cloud {

// Reads every provisioned storage row (without a transaction; forSecretRotation
// selects the rotation's reading) and, when there is one, readies client.
// 0 with rows filled; 0 with rows empty when nothing is provisioned; else the
// status to return: 2 when the read fails (a failed read is not taken for the
// end of the list), or the initialisation's status. Each outcome but the
// first is logged under tag.
int provisionedStorageToReport(AMTarnel& client, EvDebug& log, const char* tag, bool forSecretRotation,
                               std::vector<MMGetTarnelStorage_t>& rows);

}  // namespace amhx::cloud
