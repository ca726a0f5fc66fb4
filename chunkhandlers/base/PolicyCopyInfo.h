#pragma once
// What every chunk handler knows of a copy it works on, as its copy-properties
// procedure gives it. A handler that needs more of the row keeps it in a record
// of its own derived from this one.
#include <cstdint>
#include <string>

struct PolicyCopyInfo {
    std::string policyName;
    std::string copyName;
    int archGroupId = 0;
    int64_t copyStartTime = 0;
    int copyType = 0;
    int spFlags = 0;  // kDynamicStreamAllocation
    int copyFlags = 0;
    int64_t copyFlagsExt = 0;
    int copyLevel = 0;
    int deferredDays = 0;
    int64_t markCopiedTime = 0;
    int maxMultiplex = 0;
    int dedupeFlags = 0;
    int encType = 0;
    int encKeyLen = 0;
    bool isSnapCopy = false;
    bool isMirrorCopy = false;
    bool isNasCopy = false;
    bool isActive = false;
};
