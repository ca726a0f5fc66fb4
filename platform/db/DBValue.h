#pragma once
// One SQL value as the layer binds and returns it.
#include <string>
#include <variant>
#include <vector>

namespace zk::db {

using DBValue = std::variant<std::monostate, long long, double, std::string>;
using DBRowValues = std::vector<DBValue>;

inline bool isNull(const DBValue& v) { return std::holds_alternative<std::monostate>(v); }
// Numbers and numeric texts as a 64-bit integer; 0 for null.
long long asInt64(const DBValue& v);
double asDouble(const DBValue& v);
// Numbers printed; "" for null.
std::string asText(const DBValue& v);

}  // namespace zk::db
