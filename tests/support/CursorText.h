#pragma once
// A cursor's statement text with its printf conversions made parameters ("?"),
// as the layer binds them, so that tests can prepare and plan it.
#include <regex>
#include <string>

namespace zk::test {

inline std::string withParameters(const std::string& sql) {
    static const std::regex conversion(R"(N?'%[0-9]*[s8]'|%(?:ll|l|I64)?[di])");
    return std::regex_replace(sql, conversion, "?");
}

}  // namespace zk::test
