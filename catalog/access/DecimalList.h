#pragma once
// Lists of numbers that procedures receive as one text: decimals separated by
// commas, without blanks ("11,12,13"; "" is the empty list).
#include <optional>
#include <string>
#include <vector>

namespace archmgr::catalog {

// The numbers of the list, in order, or nothing when an item is not a decimal.
std::optional<std::vector<long long>> parseDecimalList(const std::string& list);

}  // namespace archmgr::catalog
