/*
 * Permutes a text in place by one swap per position, in ascending order, each swap working on what
 * the earlier ones left.
 */
#include "service/restorelookups/KeyScramble.h"

#include <cstdint>
#include <utility>

namespace amhx::restorelookups {

void scrambleKeyText(std::string& text, const std::string& password) {
    const std::string key = password.size() == 1 ? password + password : password;
    const uint64_t n = text.size();
    const uint64_t m = key.size();
    if (m == 0 || n == 0) return;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t p = static_cast<unsigned char>(key[i % m]);
        // With n = 4, m = 2, i = 0 and p = 97: 97 % 2 = 1, 1 * 4 / 2 = 2, so positions 0 and 2
        // swap.
        const uint64_t pos = ((((i + p) % m) * n) / m + i / m) % n;
        std::swap(text[i], text[pos]);
    }
}

}  // namespace amhx::restorelookups
