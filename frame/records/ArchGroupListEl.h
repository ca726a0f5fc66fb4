#pragma once
// One storage policy of a storage-policy listing. Consecutive listing rows of
// one policy make one element; incrSPFor gathers the policies for which this
// policy is the incremental storage policy.
#include <cstdint>
#include <string>
#include <vector>

struct ArchGroupListEl_t {
    int64_t archGroupId = 0;
    std::string archGroupName;
    int64_t maxStreams = 0;
    int64_t copyNum = 0;
    int64_t numDeDupCopies = 0;
    int64_t numSiloedCopies = 0;
    int64_t spareCount = 0;  // not filled by the listing
    int64_t defaultCopy = 0;
    int64_t defaultSnapCopy = 0;
    std::string copyName;
    int32_t drivePoolType = 0;
    int64_t osId = 0;
    int64_t type = 0;
    int64_t flags = 0;
    int64_t isNRSInstalled = 0;
    int64_t numApplications = 0;
    int64_t drivePoolId = 0;
    int64_t isCenteraPartOfDefCopy = 0;
    int64_t incrSP = 0;
    std::string incrSPName;
    std::vector<uint64_t> incrSPFor;
    int64_t isCIEnabled = 0;
    int64_t isMultiplexingEnabled = 0;
    int64_t isSnapToMediaEnabled = 0;
    int64_t isAuxcopyEncEnabled = 0;
    int64_t SIBlockSizeKB = 0;
    int64_t AuxCopyAlertGB = 0;
    int64_t AuxCopyAlertDays = 0;
    std::string description;
    int64_t ClientsCount = 0;
    int64_t numNonGDSPDedupeCopies = 0;
    int64_t isIBMiVTL = 0;
    int64_t logSP = 0;
    std::string logSPName;
    int64_t fullSPCountIsLogSPFor = 0;
};
