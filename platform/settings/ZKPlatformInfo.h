#pragma once
#include <cstdint>
#include <string>

class EvDebug;

// Platform settings reader by section and key. The getters return non-zero
// when the setting was found and leave the out value unchanged otherwise.
class ZKPlatformInfo {
public:
    ZKPlatformInfo() = default;
    explicit ZKPlatformInfo(EvDebug* log) : m_log(log) {}

    int getNumber(const char* section, const char* key, unsigned long long* out);
    int getNumber(const char* section, const char* key, unsigned long* out);
    // Reads the 64-bit form and keeps the low 32 bits.
    int getNumber(const char* section, const char* key, unsigned int* out);
    int getLongLong(const char* section, const char* key, long long* out);
    int setLongLong(const char* section, const char* key, long long value);
    int getString(const char* section, const char* key, std::string& out);

private:
    EvDebug* m_log = nullptr;
};
