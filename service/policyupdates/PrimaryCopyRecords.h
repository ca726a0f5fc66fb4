#pragma once
// Argument and result records of the promotion of a copy to primary copy.
#include <string>

class DBtran;

struct SetPrimaryCopyArgs_t {
    unsigned long long archGroupId = 0;
    unsigned long long oldCopyId = 0;  // the current primary copy, 0 when the policy has none yet
    unsigned long long newCopyId = 0;
    DBtran* tran = nullptr;            // the caller's transaction, or null
    bool allowUncopiedJobs = false;    // accept a new primary that lacks jobs of the old one
    long long userId = 0;              // 0 or less skips the permission check
};

struct SetPrimaryCopyRet_t {
    std::string runningJobs;  // the running jobs that refused the promotion
};
