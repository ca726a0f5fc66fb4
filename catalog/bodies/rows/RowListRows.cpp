/*
 * Turns the text of a row list into vectors of numbers, all or nothing: parseRowList cuts the text
 * at the separator, parseRow reads each piece, and one bad row discards the whole list.
 */
#include "catalog/bodies/rows/RowListRows.h"

#include <charconv>

namespace archmgr::catalog {
namespace {

constexpr std::string_view kSelect = "SELECT ";

// The numbers of one "SELECT a,b,c" row, or nothing.
std::optional<std::vector<long long>> parseRow(std::string_view row, size_t columns) {
    if (row.substr(0, kSelect.size()) != kSelect) return std::nullopt;
    row.remove_prefix(kSelect.size());
    std::vector<long long> values;
    const char* at = row.data();
    const char* end = row.data() + row.size();
    while (true) {
        long long value = 0;
        // from_chars skips no spaces, takes no plus sign and reports overflow, so "SELECT 1, 2" is
        // refused. After a trailing comma, at equals end and the read fails here too.
        auto [stop, error] = std::from_chars(at, end, value);
        if (error != std::errc() || stop == at) return std::nullopt;
        values.push_back(value);
        if (stop == end) break;
        if (*stop != ',') return std::nullopt;
        at = stop + 1;
    }
    if (values.size() != columns) return std::nullopt;
    return values;
}

}  // namespace

std::optional<std::vector<std::vector<long long>>> parseRowList(std::string_view text, std::string_view separator,
                                                                size_t columns) {
    std::vector<std::vector<long long>> rows;
    while (!text.empty()) {
        const size_t end = text.find(separator);
        // Without a further separator end is npos, and substr then takes the rest of the text as
        // the last row.
        std::optional<std::vector<long long>> row = parseRow(text.substr(0, end), columns);
        if (!row) return std::nullopt;
        rows.push_back(std::move(*row));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + separator.size());
        if (text.empty()) return std::nullopt;  // a separator after the last row
    }
    return rows;
}

}  // namespace archmgr::catalog
