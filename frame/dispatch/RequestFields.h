#pragma once
// Reads the fields of a request record: 64-bit numbers and text pointers,
// counted from 1 in record order. The dispatcher has checked the length first.
#include <cstdint>
#include <cstring>

class RequestFields {
public:
    explicit RequestFields(const void* data) : m_data(static_cast<const unsigned char*>(data)) {}

    uint64_t number(int field) const { return read<uint64_t>(offset(field)); }
    // A 32-bit number that starts where the given field starts.
    int64_t int32At(int field) const { return read<int32_t>(offset(field)); }
    // A text field; a null pointer reads as the empty text.
    const char* text(int field) const {
        const char* p = textOrNull(field);
        return p ? p : "";
    }
    const char* textOrNull(int field) const { return read<const char*>(offset(field)); }

    // Bytes needed to read fields 1 to count.
    static constexpr size_t bytesFor(int count) { return static_cast<size_t>(count) * 8; }

private:
    static constexpr size_t offset(int field) { return static_cast<size_t>(field - 1) * 8; }
    template <class T>
    T read(size_t at) const {
        T value;
        std::memcpy(&value, m_data + at, sizeof(T));
        return value;
    }

    const unsigned char* m_data;
};
