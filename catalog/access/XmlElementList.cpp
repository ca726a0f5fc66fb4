/*
 * Builds the XML text by appending: each added element is written out at once, complete, and the
 * root tags go around the result only when the document is asked for. Element, attribute and root
 * names are written as given, so they must already be valid XML names.
 */
#include "catalog/access/XmlElementList.h"

namespace amhx {

// One pass over the input, so the ampersand of an entity just written is not escaped again.
std::string xmlEscaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void XmlElementList::add(std::string_view element, std::initializer_list<Attribute> attributes) {
    m_elements += '<';
    m_elements += element;
    for (const auto& [name, value] : attributes) {
        m_elements += ' ';
        m_elements += name;
        m_elements += "=\"";
        m_elements += xmlEscaped(value);
        m_elements += '"';
    }
    m_elements += "/>";
}

// Leaves the list unchanged, so more elements can follow.
std::string XmlElementList::document() const { return "<" + m_root + ">" + m_elements + "</" + m_root + ">"; }

}  // namespace amhx
