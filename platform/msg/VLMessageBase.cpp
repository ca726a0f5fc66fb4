#include "platform/msg/VLMessageBase.h"

namespace {

void appendEscaped(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

void VLMessageBase::setRecord(FieldId field, std::unique_ptr<VLMessageBase> record) {
    m_fields[field] = std::move(record);
}

void VLMessageBase::addToList(FieldId field, std::unique_ptr<VLMessageBase> record) {
    auto it = m_fields.find(field);
    if (it == m_fields.end() || !std::holds_alternative<List>(it->second))
        it = m_fields.insert_or_assign(field, List{}).first;
    std::get<List>(it->second).push_back(std::move(record));
}

const long long* VLMessageBase::number(FieldId field) const {
    auto it = m_fields.find(field);
    return it == m_fields.end() ? nullptr : std::get_if<long long>(&it->second);
}

const std::string* VLMessageBase::text(FieldId field) const {
    auto it = m_fields.find(field);
    return it == m_fields.end() ? nullptr : std::get_if<std::string>(&it->second);
}

const VLMessageBase* VLMessageBase::record(FieldId field) const {
    auto it = m_fields.find(field);
    if (it == m_fields.end()) return nullptr;
    auto* held = std::get_if<std::unique_ptr<VLMessageBase>>(&it->second);
    return held ? held->get() : nullptr;
}

const std::vector<std::unique_ptr<VLMessageBase>>* VLMessageBase::list(FieldId field) const {
    auto it = m_fields.find(field);
    return it == m_fields.end() ? nullptr : std::get_if<List>(&it->second);
}

void VLMessageBase::copyFieldsFrom(const VLMessageBase& other) {
    if (&other == this) return;
    std::map<FieldId, Value> copy;
    for (const auto& [field, value] : other.m_fields) {
        if (auto* n = std::get_if<long long>(&value)) {
            copy[field] = *n;
        } else if (auto* t = std::get_if<std::string>(&value)) {
            copy[field] = *t;
        } else if (auto* r = std::get_if<std::unique_ptr<VLMessageBase>>(&value)) {
            auto nested = std::make_unique<VLMessageBase>((*r)->m_type.first, (*r)->m_type.second);
            nested->copyFieldsFrom(**r);
            copy[field] = std::move(nested);
        } else {
            List list;
            for (const auto& element : std::get<List>(value)) {
                auto nested = std::make_unique<VLMessageBase>(element->m_type.first, element->m_type.second);
                nested->copyFieldsFrom(*element);
                list.push_back(std::move(nested));
            }
            copy[field] = std::move(list);
        }
    }
    m_fields = std::move(copy);
}

int VLMessageBase::serialize(std::string& out) const {
    out += "{" + std::to_string(m_type.first) + "." + std::to_string(m_type.second) + "|";
    for (const auto& [field, value] : m_fields) {
        out += std::to_string(field.first) + "." + std::to_string(field.second) + "=";
        if (auto* n = std::get_if<long long>(&value)) {
            out += std::to_string(*n);
        } else if (auto* t = std::get_if<std::string>(&value)) {
            appendEscaped(out, *t);
        } else if (auto* r = std::get_if<std::unique_ptr<VLMessageBase>>(&value)) {
            (*r)->serialize(out);
        } else {
            out += "[";
            for (const auto& element : std::get<List>(value)) {
                element->serialize(out);
                out += ",";
            }
            out += "]";
        }
        out += ";";
    }
    out += "}";
    return 0;
}
