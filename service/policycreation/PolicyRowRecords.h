#pragma once
// Argument and result records of the in-process creation and cloning of
// storage policy rows.
#include <cstdint>
#include <string>

class DBtran;

// A new storage policy. The catalogue keeps the low 32 bits of each number; a
// policy id too wide for its column names no policy.
struct CreateArchGroupArgs_t {
    std::string name;         // must not be empty
    std::string description;
    int64_t reserved = 1;     // set by the callers, not read
    int64_t maxStreams = 1;
    int64_t type = 1;         // 0 is stored as 1 (ordinary); 2 disaster recovery, 4 analytics
    int64_t incrSP = 0;       // incremental storage policy, 0 for none
    int64_t SIBlockSizeKB = 0;  // dedup block size, 0 is stored as 128
    int64_t AuxCopyAlertGB = -1;
    int64_t AuxCopyAlertDays = -1;
    int64_t flags = 0;
    int64_t TimeZoneType = 0;
    std::string TimeZone;
    DBtran* tran = nullptr;   // the caller's transaction, or null for one of the creation's own
    int64_t logSP = 0;        // log storage policy, 0 for none
};

struct CreateArchGroupRet_t {
    int64_t archGroupId = 0;  // written once the row is inserted
    std::string errorText;    // the database's text when the insert failed
};

// A copy of policy archGroupId with its copies under a new name.
struct CloneArchGroupArgs_t {
    int32_t archGroupId = 0;
    std::string name;
    DBtran* tran = nullptr;
};

struct CloneArchGroupRet_t {
    int32_t newArchGroupId = 0;
};
