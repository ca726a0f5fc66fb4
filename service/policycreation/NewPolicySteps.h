#pragma once
// Steps that every automatically created storage policy goes through after
// its first copy exists.
#include <cstdint>

class ArchiveManagerHX;
class DBtran;

namespace amhx::policycreation {

// The copy's basic retention rule (flags 0, weeks from Friday, months from
// the 1st, years from January) on tran or in its own: 0, or the rule's code.
int createBasicRetentionRule(int64_t copyId, int64_t fullCycles, int64_t days, DBtran* tran);

// Makes the copy the policy's primary copy (the policy has none yet): 0, or
// the promotion's status.
int makePrimaryCopy(ArchiveManagerHX& hx, int64_t archGroupId, int64_t copyId, DBtran* tran);

}  // namespace amhx::policycreation
