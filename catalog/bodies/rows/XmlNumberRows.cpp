/*
 * Reads a flat XML list into rows of numbers, refusing the whole document at the first node or
 * value that does not fit. readXmlNumberRows finds the list through rootElement and converts the
 * attributes with readXmlWord64. Each row keeps the order of the requested names, so a caller can
 * index it by position.
 */
#include "catalog/bodies/rows/XmlNumberRows.h"

#include <charconv>
#include <cstring>
#include <pugixml.hpp>

namespace archmgr::catalog {
namespace {

template <class Number>
bool readWhole(const char* text, const char* end, Number& value) {
    const auto [last, error] = std::from_chars(text, end, value);
    return error == std::errc() && last == end && last != text;
}

// The only top-level node that is an element, when it has the root's name.
pugi::xml_node rootElement(const pugi::xml_document& doc, const char* root) {
    pugi::xml_node found;
    for (pugi::xml_node node : doc.children()) {
        if (node.type() != pugi::node_element) continue;
        if (found) return {};
        found = node;
    }
    return std::strcmp(found.name(), root) == 0 ? found : pugi::xml_node{};
}

}  // namespace

std::optional<long long> readXmlWord64(const char* text) {
    const char* end = text + std::strlen(text);
    long long value = 0;
    unsigned long long word = 0;
    if (readWhole(text, end, value)) return value;
    // Values from 2^63 to 2^64-1 fail the signed read and keep their bit pattern here:
    // 18446744073709551615 becomes -1.
    if (readWhole(text, end, word)) return static_cast<long long>(word);
    return std::nullopt;
}

std::optional<std::vector<std::vector<long long>>> readXmlNumberRows(const std::string& document, const char* root,
                                                                     const char* element,
                                                                     std::initializer_list<const char*> attributes) {
    pugi::xml_document doc;
    if (!doc.load_buffer(document.data(), document.size())) return std::nullopt;
    const pugi::xml_node list = rootElement(doc, root);
    if (!list) return std::nullopt;
    std::vector<std::vector<long long>> rows;
    for (pugi::xml_node node : list.children()) {
        // Text between the elements, or an element with content of its own, refuses the document.
        // Comments and whitespace-only text pass, because pugixml's default parsing drops them.
        if (node.type() != pugi::node_element || std::strcmp(node.name(), element) != 0 || node.first_child())
            return std::nullopt;
        std::vector<long long>& row = rows.emplace_back();
        for (const char* name : attributes) {
            const pugi::xml_attribute attribute = node.attribute(name);
            const auto value = attribute ? readXmlWord64(attribute.value()) : std::nullopt;
            if (!value) return std::nullopt;
            row.push_back(*value);
        }
    }
    // A root without children gives an empty list, not nothing: archAgingRuleExtendedUpdate then
    // goes on with no rules instead of answering 1.
    return rows;
}

}  // namespace archmgr::catalog
