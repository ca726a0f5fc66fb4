/*
 * Cuts the text at its commas and converts each item whole; one bad item discards the numbers
 * already read.
 */
#include "catalog/access/DecimalList.h"

#include <charconv>

namespace archmgr::catalog {

std::optional<std::vector<long long>> parseDecimalList(const std::string& list) {
    std::vector<long long> numbers;
    if (list.empty()) return numbers;
    // The bound includes the text's size so that a trailing comma is refused: "11," puts start at
    // 3, where the item is empty.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const char* first = list.data() + start;
        const char* last = list.data() + end;
        long long number = 0;
        auto [stop, error] = std::from_chars(first, last, number);
        if (first == last || error != std::errc() || stop != last) return std::nullopt;
        numbers.push_back(number);
        start = end + 1;
    }
    return numbers;
}

}  // namespace archmgr::catalog
