#pragma once
// What a creation request's bits, file type, backup level and application
// type make of the new archive file: its flags and its archive-file-copy
// flags, whether it carries a data key, its valid flag and its backup level.
#include <cstdint>

namespace amhx::archfilecreation {

struct CreationFlagInputs {
    uint64_t flags;      // the request's bit set
    uint64_t copyFlags;  // its second bit set
    uint64_t appTypeId;
    int clientStatus;    // APP_Client.status
    int releaseId;       // APP_Client.releaseId
    bool version110;     // bits that version 100 ignores count
};

struct CreationFlags {
    int32_t archFile = 0;
    int32_t archFileCopy = 0;
};

// Request bits.
constexpr uint64_t kRequestNoKey = 0x8;
constexpr uint64_t kRequestExchangeVolume = 0x8000;
constexpr uint64_t kRequestInvalidMasks = 0x100 | 0x1000;  // the new file starts invalid

// Client status bits: the client keeps its keys in the catalogue.
constexpr int kClientKeysInCatalog = 0x10000000 | 0x200000;

CreationFlags creationFlags(const CreationFlagInputs& in);

// File types that carry no data key (36 is made 7 before this is asked).
bool isNoKeyFileType(uint64_t fileType);
// The oldest form's set: types 6 and 7 carry keys there.
bool isNoKeyAllocationType(uint64_t fileType);

// The valid flag of a file with a key: a requested 1 stays, so does the
// request of an application type that keeps it; any other becomes 1.
uint64_t validFlagFor(uint64_t isValid, int appTypeId);

// The backup level the procedure gets.
int mappedBackupLevel(uint64_t backupLevel, uint64_t fileType);

}  // namespace amhx::archfilecreation
