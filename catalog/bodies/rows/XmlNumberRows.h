#pragma once
// The documents that handlers hand to procedures (one root element holding
// empty elements with attributes; catalog/access/XmlElementList.h writes
// them), read back as rows of whole numbers. A real XML parser reads them, so
// escaped values come back as the handler's own text; the values then reach
// SQL only as bound parameters.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace archmgr::catalog {

// For each element, in document order, the named attributes as whole numbers
// in the order named (other attributes are ignored); nothing when the document
// is not one root element of that name holding only empty elements of the
// element's name, or an attribute is missing or not the decimal of a 64-bit
// word (signed, or unsigned: one above the signed range comes back negative,
// the same word).
// A decimal of a 64-bit word, signed or unsigned (one above the signed range
// comes back negative, the same word); nothing for any other text.
std::optional<long long> readXmlWord64(const char* text);

std::optional<std::vector<std::vector<long long>>> readXmlNumberRows(const std::string& document, const char* root,
                                                                     const char* element,
                                                                     std::initializer_list<const char*> attributes);

}  // namespace archmgr::catalog
