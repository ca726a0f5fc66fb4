#pragma once
#include <string>

// Platform string; c_str() never returns null.
class COxString {
public:
    COxString() = default;
    COxString(const char* text) : m_text(text ? text : "") {}
    COxString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    const char* c_str() const { return m_text.c_str(); }
    size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

private:
    std::string m_text;
};
