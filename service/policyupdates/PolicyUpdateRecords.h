#pragma once
// Argument and result records of the update of a storage policy's own
// settings. A number written into a 32-bit column keeps its low 32 bits; a
// policy id too wide for its column names no policy.
#include <cstdint>
#include <string>

class DBtran;

struct UpdateArchGroupArgs_t {
    uint64_t archGroupId = 0;
    std::string name;           // empty keeps the stored name; at most 576 characters are stored
    std::string description;    // written only with setDescription
    std::string mediaPassword;  // always written (enciphered); empty clears it
    uint64_t maxStreams = 0;    // 0 keeps the stored number
    uint64_t incrSP = 0;        // the paired incremental policy, 0 for none; always written
    int64_t SIBlockSizeKB = 0;
    int64_t AuxCopyAlertGB = 0;
    int64_t AuxCopyAlertDays = 0;
    int64_t flags = 0;  // the policy's whole flag word
    int64_t TimeZoneType = 0;
    std::string TimeZone;  // at most 255 characters are stored
    bool setDescription = false;
    int32_t subclientExtensionTimeStamp = 0;  // 0, or one not later than the stored one, leaves it
    DBtran* tran = nullptr;                   // the caller's transaction, or null
    uint64_t logSP = 0;                       // the paired log policy, 0 for none; always written
};

struct UpdateArchGroupRet_t {
    std::string name;         // the name as stored before the update
    int64_t defaultCopy = 0;  // the policy's default copy
};
