#pragma once
// The encryption mode, cipher and direct media access of a new policy copy:
// the deployment's defaults for new copies (global parameters) where the copy
// may take them, then the rules every copy's mode follows.
#include <cstdint>
#include <string>

class EvDebug;

namespace amhx::policycreation {

// What decides whether and which defaults apply.
struct CopyEncryptionContext {
    bool isSnapCopy = false;
    int defaultsMode = 0;      // 0 without a cipher, 1 never, 2 while encryption settings are locked
    uint32_t dedupeFlags = 0;  // as the row gets them
    bool primary = false;
    bool dependent = false;  // the copy depends on a global dedup copy
    uint32_t policyFlags = 0;
};

// The copy's values, changed in place.
struct CopyEncryption {
    uint32_t flags = 0;
    uint64_t extendedFlags = 0;
    int32_t encType = 0;
    int32_t encKeyLen = 0;
    int32_t directMedia = 0;
};

// 0; 2 a global parameter could not be read; 155 the default cipher is not
// one we know. Failures are logged under tag.
int applyCopyEncryptionRules(const CopyEncryptionContext& context, CopyEncryption& copy, EvDebug& log,
                             const char* tag);

// Reads a global parameter: 0 with found telling whether it is set, else the
// lookup's failure, logged under tag.
int lookupGlobalParam(const char* name, std::string& value, bool& found, EvDebug& log, const char* tag);

}  // namespace amhx::policycreation
