/*
 * Stores raw bytes in value cells, turns cells into cached text or SQL literals, and converts time
 * stamps to and from text. The string and date-time setData mark the cached text stale but leave
 * the null flag alone, so a caller filling a null cell must also call setInternalNull(false), or
 * toString still gives NULL. Their toString bypasses the cache that setString fills and works from
 * the value itself.
 */
#include "platform/db/ZKDBDataType.h"

#include <cstdio>

const char ZKDB_int_format[] = "%d";
const char ZKDB_float_format[] = "%g";
const char ZKDB___int64_format[] = "%lld";

namespace {
// Doubles each single quote so that it cannot end the literal: it's becomes 'it''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}
}  // namespace

bool ZKDBDataTypeBase::setData(const char*, int, int, bool) { return false; }

void ZKDBDataTypeBase::setString() const {
    m_text.clear();
    m_textCurrent = true;
}

std::string ZKDBDataTypeBase::toString(int) const { return "NULL"; }

void ZKDBDataTypeBase::setInternalNull(bool null) {
    if (null == m_isNull) return;
    m_textCurrent = false;
    m_isNull = null;
    // Only a cell class that overrides clearMemoryOnNULL drops its value here; a date-time cell
    // keeps the old one behind the null flag.
    if (null) clearMemoryOnNULL();
}

bool ZKDB_string::setData(const char* src, int offset, int length, bool) {
    if (offset < 0 || length < 0) return false;
    // A gap before offset is filled with zero bytes, and everything from offset on is replaced:
    // writing X at offset 2 of abcdef leaves abX. Pieces of a long text must therefore arrive in
    // ascending order.
    if (m_value.size() < size_t(offset)) m_value.resize(size_t(offset));
    m_value.replace(size_t(offset), std::string::npos, src, size_t(length));
    m_textCurrent = false;
    return true;
}

void ZKDB_string::setString() const {
    m_text = m_value;
    m_textCurrent = true;
}

std::string ZKDB_string::toString(int) const { return m_isNull ? "NULL" : quoted(m_value); }

bool ZKDB_datetime::setData(const char* src, int offset, int length, bool) {
    if (offset < 0 || length < 0 || size_t(offset) + size_t(length) > sizeof(m_value)) return false;
    std::memcpy(reinterpret_cast<char*>(&m_value) + offset, src, size_t(length));
    m_textCurrent = false;
    return true;
}

void ZKDB_datetime::setString() const {
    m_text = zkdbFormatTimestamp(m_value);
    m_textCurrent = true;
}

std::string ZKDB_datetime::toString(int) const { return m_isNull ? "NULL" : quoted(zkdbFormatTimestamp(m_value)); }

void DB_DATETIME::clear() {
    stamp = tagTIMESTAMP_STRUCT{};
    text[0] = 0;
    flag = 0;
}

DB_DATETIME& DB_DATETIME::operator=(const tagTIMESTAMP_STRUCT& other) {
    text[0] = 0;
    flag = 0;
    stamp.day = other.day;
    stamp.fraction = other.fraction;
    stamp.hour = other.hour;
    stamp.minute = other.minute;
    stamp.month = other.month;
    stamp.second = other.second;
    stamp.year = other.year;
    return *this;
}

DB_DATETIME& DB_DATETIME::operator=(const DB_DATETIME& other) {
    if (this == &other) return *this;
    *this = other.stamp;
    // Copied last, because the stamp assignment above resets flag to 0.
    flag = other.flag;
    return *this;
}

std::string zkdbFormatTimestamp(const tagTIMESTAMP_STRUCT& s) {
    char buffer[48];
    if (s.fraction)
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u:%02u.%09u", s.year, s.month, s.day, s.hour,
                      s.minute, s.second, s.fraction);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u:%02u", s.year, s.month, s.day, s.hour, s.minute,
                      s.second);
    return buffer;
}

bool zkdbParseTimestamp(const char* text, tagTIMESTAMP_STRUCT& s) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char fraction[16] = "";
    int n = std::sscanf(text, "%d-%u-%u %u:%u:%u.%9[0-9]", &year, &month, &day, &hour, &minute, &second, fraction);
    // Three fields are enough: a bare date gives midnight. On failure s is left as it was.
    if (n < 3) return false;
    std::string digits = fraction;
    // Padding on the right turns the digits into billionths of a second: .5 becomes 500000000, not
    // 5.
    digits.resize(9, '0');
    s = tagTIMESTAMP_STRUCT{};
    s.year = int16_t(year);
    s.month = uint16_t(month);
    s.day = uint16_t(day);
    s.hour = uint16_t(hour);
    s.minute = uint16_t(minute);
    s.second = uint16_t(second);
    s.fraction = n == 7 ? uint32_t(std::stoul(digits)) : 0;
    return true;
}
