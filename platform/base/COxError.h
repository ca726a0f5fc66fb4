#pragma once
#include <cstdint>
#include <string>

// Platform error value: a 32-bit code whose bit 31 marks an error, with an
// optional text that AsString gives.
class COxError {
public:
    static constexpr uint32_t kErrorBit = 0x80000000u;
    // The failure a platform call reports when nothing more precise fits.
    static constexpr uint32_t kErrorFailed = kErrorBit | 774;

    COxError() = default;
    explicit COxError(uint32_t code) : m_code(code) {}
    COxError(uint32_t code, std::string text) : m_code(code), m_text(std::move(text)) {}

    bool IsError() const { return (m_code & kErrorBit) != 0; }
    uint32_t GetErrorCode() const { return m_code; }
    // The text, else the code in hex.
    std::string AsString() const;

private:
    uint32_t m_code = 0;
    std::string m_text;
};
