#pragma once
// Argument and result records of the update of one copy of a storage policy.
// Members that keep the stored value say so; the update writes back into the
// arguments where a member says so.
#include <cstdint>
#include <string>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archSelectiveCopy.h"
#include "Db/Tbl/archTask.h"

class DBtran;

struct UpdateArchGroupCopyArgs_t {
    uint64_t archGroupId = 0;
    uint64_t archCopyId = 0;
    std::string name;  // at most 256 bytes are stored
    std::string description;
    int32_t flags = 0;
    int32_t dedupeFlags = 0;
    int32_t isActive = 0;
    int32_t isSnapCopy = 0;
    int32_t isMirrorCopy = 0;  // also the kind of default copy that 0x80000 of extendedFlags means
    int64_t type = 0;          // only a switch between 1 and 2 (selective) is applied
    // The selection calendar of a selective copy.
    uint64_t selectionType = 0;
    uint64_t numPeriod = 0;
    uint64_t dayNumber = 0;
    int64_t startTime = 0;
    int32_t scratchPoolId = 0;  // with scratchPoolOption 0: no scratch-pool change
    DBtran* tran = nullptr;     // the caller's transaction, or null
    bool descriptionChanged = false;
    uint64_t scratchPoolOption = 0;
    int32_t maxMultiplex = -1;        // below 0 keeps the stored one; above 255 stored as 255
    int32_t waitForIfOffline = -1;    // below 0 keeps the stored one
    int32_t waitForIfBusy = -1;       // below 0 keeps the stored one
    int64_t archCheckStartTime = -2;  // below -1 keeps the stored one
    uint64_t sourceCopyId = 0;        // 0: fed by the primary copy
    uint64_t delayedDays = 0;
    uint64_t maxStreamNum = 0;             // read with flag 0x4; 0 is stored as 1
    int32_t archCheckValidPeriod = -1;     // below 0 keeps the stored period and its type
    int32_t archCheckValidPeriodType = 0;  // 0 is stored as 3
    int32_t calendarId = -1;               // below 0 keeps the stored one
    int32_t encType = -1;                  // below 0 keeps the stored one
    int32_t encKeyLen = -1;                // below 0 keeps the stored one
    int32_t encryptionFlagRequest = 0;     // 1 sets flag 0x20000
    int32_t siloAppId = -1;                // below 0 keeps the stored one
    int32_t nDataInstance = -1;            // below 0 keeps the stored one
    // Media refresh settings of the transitive copy.
    int32_t mediaRefreshFlags = 0;
    int32_t daysAfterWritten = 0;
    int32_t daysBeforeAged = 0;
    int32_t percentage = 0;
    int32_t NWWriteSpeed = -1;         // below 0 keeps the stored one
    int32_t blockCacheValidDays = -1;  // below 0 keeps the stored one
    uint64_t extendedFlags = 0;        // 0x80000 is set again when the copy holds it (it cannot be cleared here)
    int32_t maxCacheDBSizeMB = -1;     // below 0 keeps the stored one
    ArchTask_t sealStoreTask;          // of a dedup copy; its id becomes the stored sealStoreTaskId
    int32_t endTime = 0x7FFFFFFF;
};

struct UpdateArchGroupCopyRet_t {
    ArchGroup_t policy;                 // as soon as it is read
    ArchGroupCopy_t oldCopy;            // as stored before the change, as soon as it is read
    ArchGroupCopy_t newCopy;            // as written
    ArchSelectiveCopy_t selectiveCopy;  // as it stood before the change, when a selective copy's row was looked up
    bool auxCopyEncEnabled = false;
    bool dataEncEnabled = false;
};
