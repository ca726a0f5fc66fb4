#pragma once
#include <cstdint>
#include <span>

struct MessageRow;

// The request codes with their facts, in code order.
struct MessageTable {
    std::span<const MessageRow> rows;

    // The row of a code, or null when the table has none.
    const MessageRow* find(uint64_t code) const;
};

// The archive manager's table of 173 request codes.
const MessageTable& messageTable();
