#pragma once
#include <cstdint>
#include <string>

// Platform settings reader by section and key (see Settings.h for the store).
// The getters return non-zero when the setting was found and leave the out
// value unchanged otherwise. Numbers are decimal, or hexadecimal after "0x";
// a negative number reads as its two's complement.
class ZKPlatformInfo {
public:
    int getNumber(const char* section, const char* key, unsigned long long* out);
    int getNumber(const char* section, const char* key, unsigned long* out);
    // Reads the 64-bit form and keeps the low 32 bits.
    int getNumber(const char* section, const char* key, unsigned int* out);
    // A value that every process of the machine shares (MachineValues.h);
    // the settings file's value while none was written.
    int getLongLong(const char* section, const char* key, long long* out);
    // Writes the shared value: non-zero when it was written.
    int setLongLong(const char* section, const char* key, long long value);
    // The text of a setting: *length holds the buffer's size on entry and the
    // text's length on return. A text that does not fit (with its ending zero)
    // is not copied: the result is 0 and *length the size it needs.
    int getString(const char* section, const char* key, char* buffer, int* length);

    // This machine's name, and the central server's host name (setting
    // "Platform"/"HOST_NAME", else this machine's name), each cut to fit
    // size bytes with its ending zero. Non-zero on success.
    static int getPhysicalMachine(char* buffer, int size);
    static int findHubrixHostName(char* buffer, int size);
    // The central server's host name in the mangled form of a client's name
    // (platform/clients/MangleHostName.h: the same name as network name, no
    // ports), cut to fit size bytes with its ending zero. Non-zero on success.
    static int findHubrixHostNameMangled(char* buffer, int size);
    // The host name inside a mangled name (the text itself when it is not
    // mangled). Non-zero when there is one.
    static int getClientHostNameMangled(const char* mangled, std::string& host);
};
