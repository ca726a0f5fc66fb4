/*
 * Keeps the code, database code and text of one failure; setError replaces all three at once and
 * clearError empties them.
 */
#include "platform/mm/MMS2BaseError.h"

#include <algorithm>
#include <cstring>

void MMS2BaseError::getLastError(char* buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return;
    // One byte is kept for the terminator: size 4 turns "abcdef" into "abc".
    const std::size_t n = std::min(m_text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, m_text.data(), n);
    buffer[n] = '\0';
}

void MMS2BaseError::clearError()
{
    m_code = 0;
    m_dbError = 0;
    m_text.clear();
}

void MMS2BaseError::setError(int code, const std::string& text, int dbError)
{
    m_code = code;
    m_dbError = dbError;
    m_text = text;
}
