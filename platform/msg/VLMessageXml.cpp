// The XML form of tagged message records (VLMessageBase.h).
#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/msg/VLMessageBase.h"

// Turns records into pugixml nodes and back. Both directions recurse: write calls itself for
// nested records, while read, readValue and readNested call one another. VLMessageBase names this
// class as a friend, which is why the code that touches m_fields and m_checks sits here and the
// plain text helpers stay outside.
class VLMessageXml {
public:
    static void write(const VLMessageBase& record, pugi::xml_node node);
    static bool read(pugi::xml_node node, VLMessageBase& record);

private:
    static bool readValue(pugi::xml_node child, VLMessageBase& record, VLMessageBase::FieldId field);
};

namespace {

std::string pairText(const VLMessageBase::FieldId& id) {
    return std::to_string(id.first) + "." + std::to_string(id.second);
}

bool readNumber(const char* text, long long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    // The number must fill the whole string, so "12x" is refused, as is a value out of range,
    // which strtoll reports through errno.
    return errno == 0 && *end == '\0';
}

bool readPair(const char* text, VLMessageBase::FieldId& id) {
    std::string s = text ? text : "";
    // The split is at the first dot: "2.5" gives {2, 5}, while "2.5.1" fails because "5.1" is not
    // a number. A missing attribute arrives as an empty string and fails for want of a dot.
    size_t dot = s.find('.');
    long long first = 0, second = 0;
    if (dot == std::string::npos || !readNumber(s.substr(0, dot).c_str(), first) ||
        !readNumber(s.substr(dot + 1).c_str(), second))
        return false;
    id = {static_cast<int>(first), static_cast<int>(second)};
    return true;
}

// "1,2," into the numbers.
bool readInts(const char* text, VLMessageBase::IntList& values) {
    std::string rest = text ? text : "";
    for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
        long long value = 0;
        if (!readNumber(rest.substr(0, comma).c_str(), value) || value < INT_MIN || value > INT_MAX) return false;
        values.push_back(static_cast<int>(value));
    }
    // Each number must end in a comma, so what follows the last one has to be empty: "1,2," gives
    // two numbers, "1,2" leaves "2" over and is refused, and an empty string gives an empty list.
    return rest.empty();
}

std::unique_ptr<VLMessageBase> readNested(pugi::xml_node node) {
    VLMessageBase::FieldId type;
    // Without a readable type the record cannot be constructed, so the element is refused.
    if (!readPair(node.attribute("type").value(), type)) return nullptr;
    auto record = std::make_unique<VLMessageBase>(type.first, type.second);
    return VLMessageXml::read(node, *record) ? std::move(record) : nullptr;
}

}  // namespace

void VLMessageXml::write(const VLMessageBase& record, pugi::xml_node node) {
    // Written here for the root, for nested records and for list elements alike, as each of them
    // passes through write.
    node.append_attribute("type") = pairText(record.m_type).c_str();
    for (const auto& [field, value] : record.m_fields) {
        pugi::xml_node child;
        if (auto* n = std::get_if<long long>(&value)) {
            child = node.append_child("n");
            child.text() = std::to_string(*n).c_str();
        } else if (auto* t = std::get_if<std::string>(&value)) {
            child = node.append_child("t");
            child.append_child(pugi::node_pcdata).set_value(t->c_str());
        } else if (auto* ints = std::get_if<VLMessageBase::IntList>(&value)) {
            child = node.append_child("i");
            std::string text;
            for (int element : *ints) text += std::to_string(element) + ",";
            child.text() = text.c_str();
        } else if (auto* r = std::get_if<std::unique_ptr<VLMessageBase>>(&value)) {
            child = node.append_child("r");
            write(**r, child);
        } else {
            child = node.append_child("l");
            for (const auto& element : std::get<VLMessageBase::List>(value)) write(*element, child.append_child("r"));
        }
        // The field's attributes go first, before a nested record's type.
        child.prepend_attribute("f") = pairText(field).c_str();
        // Only fields with check values get the "c" attribute; read takes its absence to mean a
        // plain field.
        if (auto carried = record.m_checks.find(field); carried != record.m_checks.end())
            child.insert_attribute_after("c", child.attribute("f")) =
                pairText({carried->second.message, carried->second.field}).c_str();
    }
}

// The element's name gives the kind. Values go straight into m_fields and leave m_checks alone;
// read adds the check values afterwards.
bool VLMessageXml::readValue(pugi::xml_node child, VLMessageBase& record, VLMessageBase::FieldId field) {
    const std::string kind = child.name();
    if (kind == "n") {
        long long value = 0;
        if (!readNumber(child.text().get(), value)) return false;
        record.m_fields[field] = value;
    } else if (kind == "t") {
        // An empty element gives an empty string, so an empty text stays a set field.
        record.m_fields[field] = std::string(child.text().get());
    } else if (kind == "i") {
        VLMessageBase::IntList values;
        if (!readInts(child.text().get(), values)) return false;
        record.m_fields[field] = std::move(values);
    } else if (kind == "r") {
        auto nested = readNested(child);
        if (!nested) return false;
        record.m_fields[field] = std::move(nested);
    } else if (kind == "l") {
        VLMessageBase::List list;
        for (pugi::xml_node element : child.children()) {
            // One child that is not a readable "r" element fails the whole list, and the field is
            // then not stored.
            auto nested = std::string(element.name()) == "r" ? readNested(element) : nullptr;
            if (!nested) return false;
            list.push_back(std::move(nested));
        }
        record.m_fields[field] = std::move(list);
    } else {
        return false;
    }
    return true;
}

bool VLMessageXml::read(pugi::xml_node node, VLMessageBase& record) {
    for (pugi::xml_node child : node.children()) {
        // Blanks between elements count as text nodes under the flags that unserializeXml sets, so
        // an indented form is refused here; serializeXml writes none.
        if (child.type() != pugi::node_element) return false;
        VLMessageBase::FieldId field, checks;
        if (!readPair(child.attribute("f").value(), field) || !readValue(child, record, field)) return false;
        if (child.attribute("c")) {
            if (!readPair(child.attribute("c").value(), checks)) return false;
            record.m_checks[field] = {checks.first, checks.second};
        }
    }
    return true;
}

int VLMessageBase::serializeXml(std::string& out) const {
    pugi::xml_document doc;
    VLMessageXml::write(*this, doc.append_child("r"));
    std::ostringstream text;
    // Raw format adds no indentation or line ends, which read would refuse as stray text.
    doc.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    // Replaces what out held, unlike serialize, which appends.
    out = text.str();
    return 0;
}

int VLMessageBase::unserializeXml(const std::string& text) {
    pugi::xml_document doc;
    // Texts come back exactly: blanks and line ends are not normalised.
    const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
    if (!doc.load_buffer(text.data(), text.size(), flags)) return -1;
    pugi::xml_node root = doc.document_element();
    FieldId type;
    // A document without a root element gives an empty name and fails here too. The type must be
    // this record's own.
    if (std::string(root.name()) != "r" || !readPair(root.attribute("type").value(), type) || type != m_type)
        return -1;
    // Reading into a scratch record keeps this one unchanged when a field further down turns out
    // to be unreadable.
    VLMessageBase read(m_type.first, m_type.second);
    if (!VLMessageXml::read(root, read)) return -1;
    m_fields = std::move(read.m_fields);
    m_checks = std::move(read.m_checks);
    return 0;
}
