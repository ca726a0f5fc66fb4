// Archive-manager settings, read anew on every call; a setting that is missing
// or cannot be read keeps its default.
#include "frame/ArchiveManagerHX.h"
#include "platform/settings/ZKGlobalParam.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {
constexpr const char* kSection = "Hubrix";

// The low 32 bits of a setting as a signed number.
int readLow32(const char* key, unsigned long long preset) {
    unsigned long long value = preset;
    ZKPlatformInfo().getNumber(kSection, key, &value);
    return static_cast<int>(static_cast<unsigned int>(value));
}
}  // namespace

int ArchiveManagerHX::getChunkInfoOnly() { return readLow32("ARCHIVE_GET_CHUNK_INFO_ONLY", 0); }

int ArchiveManagerHX::getIncludeAgedDataOption() {
    bool include = false;
    ZKGlobalParam::getShowAgedDataOption(include, nullptr);
    return include ? 1 : 0;
}

int ArchiveManagerHX::getPreferMagneticOption() {
    int value = 0;
    ZKGlobalParam::getAutoCopyPrecedence(value, nullptr);
    return value;
}

// The same parameter as the magnetic preference: one option serves both.
int ArchiveManagerHX::getPreferAccessibleOption() { return getPreferMagneticOption(); }
