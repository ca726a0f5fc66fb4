#pragma once
// How the settings readers turn a setting's text into a number or a switch.
#include <string>

namespace zk::settings {

// A whole decimal number, or hexadecimal after "0x"; a negative number gives
// its two's complement. False (out unchanged) for anything else.
bool parseNumber(const std::string& text, unsigned long long& out);
// A whole number (non-zero is true) or "true"/"false" in any case.
bool parseSwitch(const std::string& text, bool& out);

}  // namespace zk::settings
