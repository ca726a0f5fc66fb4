#pragma once
// The steps that every creation request shares once its storage policy and
// copy have passed: the data key, the valid flag, the backup level, the
// client's flags and the creating procedure in one transaction, then the key
// into the backup-key cache.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/crypto/ZkcBucket.h"
#include "service/archfilecreation/CreationMsgs.h"

class ArchiveManagerHX;

namespace amhx::archfilecreation {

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

// The storage policy (and, with checkCopy, the copy) of a new archive file,
// logged under tag: 0; status 3 or 9 after its operator event; or
// kStatusCreationFailed when another id of the request does not fit its column.
int checkCreationTarget(ArchiveManagerHX& hx, const ArchiveFileCreationFields_t& fields, bool checkCopy,
                        const char* tag);

// The creating procedure takes a key text of at most this many characters:
// a longer one is refused, since a cut key could never be opened.
constexpr size_t kCreationKeyTextMax = 1023;
// The stored key's text for the creating procedure; false (logged) when it
// cannot be made or is too long.
bool creationKeyText(ArchiveManagerHX& hx, const char* tag, int64_t jobId, const ZkcBucket& key, std::string& text);

}  // namespace amhx::archfilecreation
