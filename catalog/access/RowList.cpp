/*
 * Builds the SQL text of one call row by row; sent empties it for the next call, and restart
 * begins a new list.
 */
#include "catalog/access/RowList.h"

namespace amhx {

void RowNumber::appendTo(std::string& text) const {
    text += m_isSigned ? std::to_string(m_signed) : std::to_string(m_unsigned);
}

void RowListCall::add(std::initializer_list<RowNumber> values) {
    if (m_rows > 0) m_text += m_separator;
    m_text += "SELECT ";
    bool firstValue = true;
    for (const RowNumber& value : values) {
        if (!firstValue) m_text += ',';
        value.appendTo(m_text);
        firstValue = false;
    }
    ++m_rows;
}

void RowListCall::sent() {
    m_text.clear();
    m_rows = 0;
    m_first = false;
}

void RowListCall::restart() {
    sent();
    // Must follow sent, which clears the first-call flag.
    m_first = true;
}

}  // namespace amhx
