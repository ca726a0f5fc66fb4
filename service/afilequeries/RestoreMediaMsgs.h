#pragma once
// Records of the restore media predictions: the media a restore will read and
// the byte ranges of archive files that a caller asks about.
#include <cstdint>
#include <string>

// One predicted medium. Numbers taken from 32-bit catalogue columns are
// sign-extended; spare is never set.
struct TMediaInfo {
    uint64_t mediaId = 0;
    // Bit 0: the medium is outside its library (location code 1 or 2); the
    // other bits are the caller's.
    uint64_t flags = 0;
    uint64_t mediaTypeId = 0;
    uint64_t spare = 0;
    std::string uniqueId;
    std::string barcode;
    std::string exportLocation;
    std::string libraryName;
    uint64_t subclientId = 0;
    std::string subclientName;
    uint64_t containerId = 0;
    std::string containerName;
    uint64_t storagePolicyId = 0;
    std::string storagePolicyName;
    uint64_t copyPrecedence = 0;
    uint64_t copyId = 0;
    std::string copyName;
};

// One byte range of an archive file. A to offset of 0 reaches to the end of
// the file; spare is not read.
struct TLocationInfo {
    uint64_t flags = 0;  // OR-ed into the flags of the range's new entries
    uint64_t archFileId = 0;
    int64_t fromOffset = 0;
    int64_t toOffset = 0;
    uint64_t spare = 0;
    uint64_t quadrelId = 0;
};
