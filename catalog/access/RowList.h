#pragma once
// Lists of rows handed to a stored procedure as SQL text: each row one SELECT
// of literal numbers ("SELECT 11,-2,0"), the rows of one call joined by the
// list's separator, at most 20 rows a call. Every call of a list goes on one
// transaction into one temporary table: the first call carries the first-call
// flag (the table is made anew), the call with the list's last rows the
// last-call flag (the procedure runs over the whole table). Values are
// printed from numbers only, so a row can never carry anything but numbers.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace amhx {

// One value of a row: a signed or an unsigned 64-bit number.
class RowNumber {
public:
    RowNumber(int value) : m_signed(value), m_isSigned(true) {}
    RowNumber(long value) : m_signed(value), m_isSigned(true) {}
    RowNumber(long long value) : m_signed(value), m_isSigned(true) {}
    RowNumber(unsigned value) : m_unsigned(value), m_isSigned(false) {}
    RowNumber(unsigned long value) : m_unsigned(value), m_isSigned(false) {}
    RowNumber(unsigned long long value) : m_unsigned(value), m_isSigned(false) {}

    void appendTo(std::string& text) const;

private:
    long long m_signed = 0;
    unsigned long long m_unsigned = 0;
    bool m_isSigned;
};

// The rows of one call of a list and its two flags.
class RowListCall {
public:
    static constexpr size_t kMaxRows = 20;

    explicit RowListCall(const char* separator) : m_separator(separator) {}

    // Adds one row; the caller sends the call once it is full.
    void add(std::initializer_list<RowNumber> values);
    bool full() const { return m_rows >= kMaxRows; }
    size_t rows() const { return m_rows; }
    const std::string& text() const { return m_text; }
    int firstCall() const { return m_first ? 1 : 0; }

    // After a call was sent: the next call starts empty and is not the first.
    void sent();
    // A new list: the next call is the first again.
    void restart();

private:
    const char* m_separator;
    std::string m_text;
    size_t m_rows = 0;
    bool m_first = true;
};

}  // namespace amhx
