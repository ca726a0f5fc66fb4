#pragma once
#include <initializer_list>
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

    // The pattern with each "{N}" (N from 1) replaced by the N-th argument;
    // every other character, other braces included, stays as it is, and a
    // "{N}" without its argument is left in place.
    static std::string Format(const std::string& pattern, std::initializer_list<std::string> args) {
        std::string out;
        out.reserve(pattern.size());
        for (size_t i = 0; i < pattern.size(); ++i) {
            size_t close = pattern[i] == '{' ? pattern.find('}', i + 1) : std::string::npos;
            if (close != std::string::npos && close > i + 1 && close - i <= 3 &&
                pattern.find_first_not_of("0123456789", i + 1) == close) {
                const size_t n = std::stoul(pattern.substr(i + 1, close - i - 1));
                if (n >= 1 && n <= args.size()) {
                    out += *(args.begin() + (n - 1));
                    i = close;
                    continue;
                }
            }
            out += pattern[i];
        }
        return out;
    }

private:
    std::string m_text;
};
