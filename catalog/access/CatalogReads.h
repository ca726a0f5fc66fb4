#pragma once
// How handlers read the catalogue: on the caller's transaction or outside any,
// and with ids from peers that may not fit the catalogue's id columns.
#include <array>
#include <cstdint>
#include <optional>

#include "platform/db/DBtable.h"

namespace amhx {

// Isolation type of reads outside any transaction.
constexpr int kIsolationNoTran = 4;

// A read on the caller's transaction, or outside any at isolation type 4.
inline void readOutsideTran(DBtable& table, DBtran* tran) {
    if (!tran) table.setIsolationType(kIsolationNoTran);
}

// An id for a 32-bit column or procedure input, or nothing when the value does
// not fit it: such an id names no row (never the row of its low half). Ids
// arrive as 64-bit words holding the 32 bits of the column, widened with their
// sign or without it: a word from 2^31 to 2^32 - 1 is the negative number that
// the column holds for those bits, as a peer that keeps the id in 32 bits
// reads it.
inline std::optional<int> column32(uint64_t id) {
    const auto value = static_cast<int64_t>(id);
    if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
    return static_cast<int>(static_cast<uint32_t>(value));
}

// An id from a peer as a where text binds it (%lld) against a 32-bit column:
// the value column32 gives it, or the whole word when it fits none, so that a
// value that its column cannot hold matches no row.
inline long long idValue(uint64_t id) {
    if (const auto fitted = column32(id)) return *fitted;
    return static_cast<long long>(id);
}

// Several ids for 32-bit columns or procedure inputs, in order, or nothing
// when one of them does not fit.
template <class... Ids>
std::optional<std::array<int, sizeof...(Ids)>> columns32(Ids... ids) {
    std::array<std::optional<int>, sizeof...(Ids)> each{column32(static_cast<uint64_t>(ids))...};
    std::array<int, sizeof...(Ids)> values{};
    for (size_t i = 0; i < each.size(); ++i) {
        if (!each[i]) return std::nullopt;
        values[i] = *each[i];
    }
    return values;
}

}  // namespace amhx
