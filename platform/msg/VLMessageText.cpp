// Reading back the text form that VLMessageBase::serialize writes:
//   {group.id|a.b=number;a.b="text";a.b={...};a.b=[{...},...];a.b=<1,2,>;}
// with "a.b@message.field=" for a field with check values.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/msg/VLMessageBase.h"

// Reads by recursive descent, with one reading position shared by the read functions. A failed
// read leaves the position where it stopped and the record partly filled, so callers give up at
// once and unserialize reads into a scratch record.
class VLMessageText {
public:
    explicit VLMessageText(const std::string& text) : m_text(text) {}

    // The record at the reading position, which must be of the record's type.
    bool readRecord(VLMessageBase& record);
    std::unique_ptr<VLMessageBase> readNested();
    bool atEnd() const { return m_at == m_text.size(); }

private:
    bool take(char c) {
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    bool peek(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }
    bool readNumber(long long& value);
    bool readPair(VLMessageBase::FieldId& id);
    bool readQuoted(std::string& out);
    bool readValue(VLMessageBase& record, VLMessageBase::FieldId field);
    bool readList(VLMessageBase& record, VLMessageBase::FieldId field);
    bool readIntList(VLMessageBase& record, VLMessageBase::FieldId field);
    bool readField(VLMessageBase& record);

    // Held by reference: the text must outlive the reader.
    const std::string& m_text;
    size_t m_at = 0;
};

bool VLMessageText::readNumber(long long& value) {
    const size_t start = m_at;
    if (peek('-')) ++m_at;
    while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    // Cutting out the sign and digits first keeps strtoll from accepting what serialize does not
    // write, such as leading blanks or a plus sign.
    const std::string digits = m_text.substr(start, m_at - start);
    if (digits.empty() || digits == "-") return false;
    // strtoll reports a number out of range through errno but does not reset it on success, so it
    // is cleared before the call.
    errno = 0;
    value = std::strtoll(digits.c_str(), nullptr, 10);
    return errno == 0;
}

bool VLMessageText::readPair(VLMessageBase::FieldId& id) {
    long long first = 0, second = 0;
    if (!readNumber(first) || !take('.') || !readNumber(second)) return false;
    id = {static_cast<int>(first), static_cast<int>(second)};
    return true;
}

bool VLMessageText::readQuoted(std::string& out) {
    if (!take('"')) return false;
    while (m_at < m_text.size()) {
        char c = m_text[m_at++];
        if (c == '"') return true;
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the text and a double backslash gives one.
        if (c == '\\') {
            if (m_at >= m_text.size()) return false;
            c = m_text[m_at++];
        }
        out += c;
    }
    // The text ended before the closing quote.
    return false;
}

bool VLMessageText::readList(VLMessageBase& record, VLMessageBase::FieldId field) {
    // Storing the empty list first makes [] come back as a set field, and gives addToList a list
    // to append to.
    record.m_fields[field] = VLMessageBase::List{};
    while (!take(']')) {
        auto element = readNested();
        if (!element || !take(',')) return false;
        record.addToList(field, std::move(element));
    }
    return true;
}

bool VLMessageText::readIntList(VLMessageBase& record, VLMessageBase::FieldId field) {
    VLMessageBase::IntList values;
    while (!take('>')) {
        long long value = 0;
        // The range is tested before the cast to int, and the comma is required after the last
        // number too: <1,2,> is read, <1,2> is refused.
        if (!readNumber(value) || value < INT_MIN || value > INT_MAX || !take(',')) return false;
        values.push_back(static_cast<int>(value));
    }
    record.put(field, std::move(values));
    return true;
}

// The first character decides the kind: a quote, a brace, a square or an angle bracket; anything
// else must be a number.
bool VLMessageText::readValue(VLMessageBase& record, VLMessageBase::FieldId field) {
    if (peek('"')) {
        std::string text;
        if (!readQuoted(text)) return false;
        record.setText(field, std::move(text));
        return true;
    }
    if (peek('{')) {
        auto nested = readNested();
        if (!nested) return false;
        record.setRecord(field, std::move(nested));
        return true;
    }
    if (take('[')) return readList(record, field);
    if (take('<')) return readIntList(record, field);
    long long number = 0;
    if (!readNumber(number)) return false;
    record.setNumber(field, number);
    return true;
}

bool VLMessageText::readRecord(VLMessageBase& record) {
    VLMessageBase::FieldId type;
    // For the outermost record this refuses a text of another message type; for a nested one the
    // type was just taken from the same header, so it matches.
    if (!take('{') || !readPair(type) || type != record.m_type || !take('|')) return false;
    while (!take('}'))
        if (!readField(record)) return false;
    return true;
}

// "a.b=value;" or "a.b@message.field=value;".
bool VLMessageText::readField(VLMessageBase& record) {
    VLMessageBase::FieldId field, checks{0, 0};
    if (!readPair(field) || (take('@') && !readPair(checks)) || !take('=') || !readValue(record, field) || !take(';'))
        return false;
    if (checks != VLMessageBase::FieldId{0, 0}) record.m_checks[field] = {checks.first, checks.second};
    return true;
}

std::unique_ptr<VLMessageBase> VLMessageText::readNested() {
    const size_t start = m_at;
    VLMessageBase::FieldId type;
    if (!take('{') || !readPair(type)) return nullptr;
    // The type had to be known to construct the record, but readRecord reads the header itself, so
    // the position goes back to the opening brace.
    m_at = start;
    auto record = std::make_unique<VLMessageBase>(type.first, type.second);
    return readRecord(*record) ? std::move(record) : nullptr;
}

int VLMessageBase::unserialize(const std::string& text) {
    VLMessageBase read(m_type.first, m_type.second);
    VLMessageText reader(text);
    // Anything left after the closing brace fails the whole read. The fields are replaced only
    // after this test, so a failed read leaves the record as it was.
    if (!reader.readRecord(read) || !reader.atEnd()) return -1;
    m_fields = std::move(read.m_fields);
    m_checks = std::move(read.m_checks);
    return 0;
}
