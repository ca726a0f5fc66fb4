#pragma once
// The rows of a row list as a procedure receives them: "SELECT 1,-2,3" rows
// joined by the list's separator (see catalog/access/RowList.h). The text is
// parsed, never run: anything but rows of decimal numbers is refused.
#include <optional>
#include <string_view>
#include <vector>

namespace archmgr::catalog {

// The rows of text, each with exactly columns numbers; none for an empty
// text; nothing when the text is not such a list.
std::optional<std::vector<std::vector<long long>>> parseRowList(std::string_view text, std::string_view separator,
                                                                size_t columns);

}  // namespace archmgr::catalog
