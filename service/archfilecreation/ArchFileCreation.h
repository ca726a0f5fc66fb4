#pragma once
// The steps that every creation request shares once its storage policy and
// copy have passed: the data key, the valid flag, the backup level, the
// client's flags and the creating procedure in one transaction, then the key
// into the backup-key cache.
#include <cstdint>

#include "service/archfilecreation/CreationMsgs.h"

class ArchiveManagerHX;

namespace amhx {

struct ArchFileCreationRequest {
    ArchiveFileCreationFields_t* fields;  // modified in place: the valid flag
    uint64_t cTime;                       // 0: the current time
    uint64_t rcId;
    uint64_t extraValue;
    bool version110;
};

struct ArchFileCreationResult {
    int status = 0;  // the reply's status word
    int result = 0;  // what the in-process form returns
    bool headFilled = false;
    uint64_t cTime = 0;
    uint64_t archFileId = 0;
    uint64_t physicalSize = 0;
    uint64_t logicalSize = 0;
};

constexpr int kStatusCreationFailed = 39;
constexpr int kStatusKeyRefused = 55;
constexpr uint64_t kFileTypeReplaced = 36;  // created as kFileTypeReplacement
constexpr uint64_t kFileTypeReplacement = 7;

ArchFileCreationResult createArchiveFile(ArchiveManagerHX& hx, const ArchFileCreationRequest& request);

}  // namespace amhx
