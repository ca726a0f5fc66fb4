#pragma once
#include <cstdint>

// Platform error value: a 32-bit code whose bit 31 marks an error.
class COxError {
public:
    COxError() = default;
    explicit COxError(uint32_t code) : m_code(code) {}

    bool IsError() const { return (m_code & 0x80000000u) != 0; }
    uint32_t GetErrorCode() const { return m_code; }

private:
    uint32_t m_code = 0;
};
