/*
 * Turns secrets into their stored form and back through ZKPassword, enciphering by way of a
 * fixed-size buffer.
 */
#include "cloud/TarnelSecret.h"

#include <vector>

#include "platform/crypto/ZKPassword.h"

namespace amhx::cloud {

namespace {
constexpr size_t kAreaSize = 2048;
}  // namespace

unsigned long encipherSecret(const std::string& clear, std::string& stored) {
    std::vector<char> area(kAreaSize, '\0');
    // Passed in as the buffer's capacity and read afterwards as the text's length.
    size_t length = area.size();
    if (!ZKPassword::encryptV5(clear, area.data(), length)) return ZKPassword::getLastError();
    stored.assign(area.data(), length);
    return 0;
}

int decipherSecret(const std::string& stored, std::string& clear) { return ZKPassword::decrypt(stored, clear); }

}  // namespace amhx::cloud
