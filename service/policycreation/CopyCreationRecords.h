#pragma once
// Argument and result records of the in-process creation of a storage policy
// copy. The creation writes back into the arguments where a field says so.
#include <cstdint>
#include <string>

#include "Db/Tbl/archTask.h"

class DBtran;

struct CreateArchGroupCopyArgs_t {
    uint64_t archGroupId = 0;
    uint64_t optionFlags = 0;  // 0x800: a snapshot copy without a primary snapshot copy skips the first-snapshot steps
    uint64_t drivePoolId = 0;
    uint64_t spareMediaGroupId = 0;
    int32_t desiredMediaTypeId = 0;
    int32_t recordingFormatId = 0;
    std::string copyName;  // empty becomes "N/A"
    std::string description;
    uint64_t copyFlags = 0;
    uint64_t dedupeFlags = 0;
    uint64_t type = 0;  // 1 synchronous, 2 selective, 9 kept; anything else becomes 1
    // The selection calendar of a selective copy.
    uint64_t selectionType = 0;
    uint64_t numPeriod = 0;
    uint64_t dayNumber = 0;
    int64_t startTime = -1;  // -1: today
    int32_t waitForIfOffline = 0;
    int32_t waitForIfBusy = 0;
    int32_t maxMultiplex = 0;
    int32_t isActive = 1;
    int32_t isSnapCopy = 0;
    int32_t isMirrorCopy = 0;
    int64_t archCheckStartTime = -1;  // -1: today
    uint64_t sourceCopyId = 0;
    uint64_t delayedDays = 0;
    uint64_t maxStreamNum = 0;  // read only with copy flag 0x4
    int32_t archCheckValidPeriod = 0;
    int32_t archCheckValidPeriodType = 0;
    int32_t calendarId = 1;
    int32_t encType = 0;
    int32_t encKeyLen = 0;
    int32_t directMediaAccess = 0;
    int32_t siloAppId = 0;
    int32_t nDataInstance = 0;
    // Media refresh settings of the transitive copy.
    int32_t MR_flags = 0;
    int32_t MR_daysAfterWritten = 0;
    int32_t MR_daysBeforeAged = 0;
    int32_t MR_percentage = 0;
    int32_t NWWriteSpeed = 0;
    int32_t blockCacheValidDays = 0;
    uint64_t extendedFlags = 0;  // 0x80000 may be added for a default replica, vault or mirror copy
    int32_t destMediaCopyId = 0;
    int32_t maxCacheDBSizeMB = 0;
    ArchTask_t task;              // the store-sealing task of a dedup copy
    std::string keyProviderName;  // filled from "DefaultKeyProviderForNewCopies" when empty
    int32_t encryptionDefaultsMode = 0;  // 0 without a cipher, 1 never, 2 while encryption settings are locked
    int64_t endTime = 0x7FFFFFFF;
    DBtran* tran = nullptr;  // the caller's transaction, or null for one of the creation's own
};

struct CreateArchGroupCopyRet_t {
    int64_t archCopyId = 0;  // set once the row is inserted
    int64_t policyType = 0;  // set once the policy is read
    std::string policyName;
    bool auxCopyEncEnabled = false;
    bool dataEncEnabled = false;
};
