/*
 * Gives an error its readable form: its own text when it has one, else its code as 0x and eight
 * hex digits.
 */
#include "platform/base/COxError.h"

#include <cstdio>

std::string COxError::AsString() const {
    if (!m_text.empty()) return m_text;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", m_code);
    return text;
}
