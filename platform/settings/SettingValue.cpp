/*
 * Converts setting text with strtoull behind stricter checks; parseSwitch tries the number form
 * first, then the words.
 */
#include "platform/settings/SettingValue.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace zk::settings {

bool parseNumber(const std::string& text, unsigned long long& out) {
    bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    // A leading zero does not mean octal here: "010" is ten.
    int base = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    // strtoull would accept a sign of its own, so "--5" and "-+5" are refused here, after the
    // first minus was split off.
    if (digits.empty() || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(digits.c_str(), &end, base);
    // errno catches numbers beyond 64 bits, and *end catches trailing characters: "0x" is read in
    // base 10 and stops at "x".
    if (errno || *end) return false;
    // The lowest value let through is -9223372036854775808.
    if (negative && value > (1ULL << 63)) return false;
    out = negative ? 0ULL - value : value;
    return true;
}

bool parseSwitch(const std::string& text, bool& out) {
    unsigned long long number = 0;
    if (parseNumber(text, number)) {
        out = number != 0;
        return true;
    }
    if (strcasecmp(text.c_str(), "true") == 0 || strcasecmp(text.c_str(), "false") == 0) {
        out = strcasecmp(text.c_str(), "true") == 0;
        return true;
    }
    return false;
}

}  // namespace zk::settings
