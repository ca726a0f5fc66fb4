#pragma once
// The name of a storage policy by its id.
#include <string>

class DBtran;
class EvDebug;

namespace amhx {

// Read on the caller's transaction, or outside any: 0 with the name (empty
// when no policy has the id), or -1 when the read failed (logged; the name
// untouched).
int policyNameById(EvDebug& log, int archGroupId, std::string& name, DBtran* tran);

}  // namespace amhx
