#pragma once
// The small XML documents that handlers hand whole to catalogue procedures:
// one root element holding empty elements with attributes, written compactly
// ("<Root><E a=\"1\" b=\"2\"/></Root>": no declaration, nothing between
// elements). Every attribute value is escaped, so no value can end its
// attribute, add markup or reach the procedure as anything but its own text.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace amhx {

class XmlElementList {
public:
    using Attribute = std::pair<std::string_view, std::string>;

    explicit XmlElementList(std::string root) : m_root(std::move(root)) {}

    // Adds one empty element with its attributes in the given order.
    void add(std::string_view element, std::initializer_list<Attribute> attributes);
    // The root element around the elements added so far ("<Root></Root>" when none).
    std::string document() const;

private:
    std::string m_root;
    std::string m_elements;
};

// The value as it stands inside a double-quoted attribute: &, <, >, " and '
// as entities; tab, line feed and carriage return as character references, so
// that a reader gets them back instead of blanks.
std::string xmlEscaped(std::string_view value);

}  // namespace amhx
