/*
 * Converts a value to an integer, a double or text by testing which alternative it holds.
 */
#include "platform/db/DBValue.h"

#include <cstdlib>

#include "platform/db/DBFormat.h"

namespace zk::db {

long long asInt64(const DBValue& v) {
    if (auto* i = std::get_if<long long>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<long long>(*d);
    // strtoll stops at the first character that is no digit, so "12ab" gives 12 and "ab" gives 0.
    if (auto* s = std::get_if<std::string>(&v)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double asDouble(const DBValue& v) {
    if (auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::string asText(const DBValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (isNull(v)) return "";
    return sqlLiteral(v);
}

}  // namespace zk::db
