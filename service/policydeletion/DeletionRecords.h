#pragma once
// Argument and result records of the checks and deletions of storage
// policies and copies.
#include <string>

class DBtran;

struct DeleteArchGroupCopyArgs_t {
    int archGroupId = 0;
    int archCopyId = 0;       // 0 when the whole policy is meant
    DBtran* tran = nullptr;   // the caller's transaction, or null
};

struct DeleteArchGroupCopyRet_t {
    int amErrorCode = 0;      // the catalogue's verdict or error code (0: no objection, success)
    int dbErrorCode = 0;
    int policyType = 0;
    bool hasEZBackupSet = false;
    std::string jobIdList;          // jobs that stand in the way
    std::string criticalJobIdList;
    std::string reserveXML;
};
