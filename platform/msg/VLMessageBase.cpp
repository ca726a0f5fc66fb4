/*
 * Keeps the fields of a tagged record in one sorted map of variants, with a second map beside it
 * for the fields that carry check values. The plain and the checked setters store through put,
 * which updates both maps together. The checked getters go through one template that compares the
 * check values first, while number, text, record and list look at the kind alone. Copying and
 * serialising go through the value kinds branch by branch and recurse into nested records, so a
 * new kind of value needs a branch in both.
 */
#include "platform/msg/VLMessageBase.h"

#include <utility>

namespace {

// Only the double quote and the backslash get a backslash in front; other characters, line ends
// included, go out as they are. VLMessageText::readQuoted undoes exactly this.
void appendEscaped(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

void VLMessageBase::put(FieldId field, Value value) { put(field, std::move(value), Checks{}); }

void VLMessageBase::put(FieldId field, Value value, Checks checks) {
    m_fields.insert_or_assign(field, std::move(value));
    // Zero check values count as none. Erasing the entry keeps a field that was set through
    // setint64 and then through setNumber from holding on to its old check values, which would
    // hide the new value from a read without them.
    if (checks == Checks{})
        m_checks.erase(field);
    else
        m_checks[field] = checks;
}

template <class T>
const T* VLMessageBase::checked(FieldId field, Checks checks) const {
    // A field without an entry in m_checks counts as carrying {0, 0}. One set with {3179, 3} is
    // therefore not found with {3179, 4} or {0, 0}, and a plain field is found only with {0, 0}.
    auto carried = m_checks.find(field);
    const Checks held = carried == m_checks.end() ? Checks{} : carried->second;
    auto it = m_fields.find(field);
    return it == m_fields.end() || held != checks ? nullptr : std::get_if<T>(&it->second);
}

void VLMessageBase::setRecord(FieldId field, std::unique_ptr<VLMessageBase> record) { put(field, std::move(record)); }

void VLMessageBase::addToList(FieldId field, std::unique_ptr<VLMessageBase> record) {
    auto it = m_fields.find(field);
    // A field of another kind is replaced by an empty plain list, so its earlier value is lost; an
    // existing list keeps its elements and its check values.
    if (it == m_fields.end() || !std::holds_alternative<List>(it->second)) {
        put(field, List{});
        it = m_fields.find(field);
    }
    std::get<List>(it->second).push_back(std::move(record));
}

void VLMessageBase::setint64(int index, int tag, long long value, int messageCheck, int fieldCheck) {
    put({index, tag}, value, {messageCheck, fieldCheck});
}

const long long* VLMessageBase::getint64(int index, int tag, int messageCheck, int fieldCheck) const {
    return checked<long long>({index, tag}, {messageCheck, fieldCheck});
}

void VLMessageBase::setlistint(int index, int tag, IntList values, int messageCheck, int fieldCheck) {
    put({index, tag}, std::move(values), {messageCheck, fieldCheck});
}

VLMessageBase::IntList* VLMessageBase::getlistint(int index, int tag, int messageCheck, int fieldCheck, bool create) {
    // Creation asks only whether the field exists. One that holds another kind or other check
    // values is left alone, and the checked read below then gives null even when create is true.
    if (create && !m_fields.contains({index, tag})) setlistint(index, tag, {}, messageCheck, fieldCheck);
    return const_cast<IntList*>(std::as_const(*this).getlistint(index, tag, messageCheck, fieldCheck));
}

const VLMessageBase::IntList* VLMessageBase::getlistint(int index, int tag, int messageCheck, int fieldCheck) const {
    return checked<IntList>({index, tag}, {messageCheck, fieldCheck});
}

void VLMessageBase::setstring(int index, int tag, std::string value, int messageCheck, int fieldCheck) {
    put({index, tag}, std::move(value), {messageCheck, fieldCheck});
}

const std::string* VLMessageBase::getstring(int index, int tag, int messageCheck, int fieldCheck) const {
    return checked<std::string>({index, tag}, {messageCheck, fieldCheck});
}

// Check values are not compared here, so a number set through setint64 is found too.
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
    // A Value can hold a unique_ptr and so cannot be copied as a whole; each kind is copied by its
    // own branch into a separate map, which then replaces the fields in one step.
    std::map<FieldId, Value> copy;
    for (const auto& [field, value] : other.m_fields) {
        if (auto* n = std::get_if<long long>(&value)) {
            copy[field] = *n;
        } else if (auto* t = std::get_if<std::string>(&value)) {
            copy[field] = *t;
        } else if (auto* ints = std::get_if<IntList>(&value)) {
            copy[field] = *ints;
        } else if (auto* r = std::get_if<std::unique_ptr<VLMessageBase>>(&value)) {
            // The nested copy is a plain VLMessageBase with the same type numbers, not the derived
            // struct; the recursion brings its check values along.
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
    m_checks = other.m_checks;
}

// Appends to out, which the recursion for nested records relies on, so earlier content stays in
// front. The sorted map makes the text independent of the order in which fields were set. An
// ErrorRecord with 5 at {1, 1} and "no" at {2, 2} gives {30.1595|1.1=5;2.2="no";}.
int VLMessageBase::serialize(std::string& out) const {
    out += "{" + std::to_string(m_type.first) + "." + std::to_string(m_type.second) + "|";
    for (const auto& [field, value] : m_fields) {
        out += std::to_string(field.first) + "." + std::to_string(field.second);
        if (auto carried = m_checks.find(field); carried != m_checks.end())
            out += "@" + std::to_string(carried->second.message) + "." + std::to_string(carried->second.field);
        out += "=";
        if (auto* n = std::get_if<long long>(&value)) {
            out += std::to_string(*n);
        } else if (auto* t = std::get_if<std::string>(&value)) {
            appendEscaped(out, *t);
        } else if (auto* ints = std::get_if<IntList>(&value)) {
            out += "<";
            // The last number gets its comma too, as readIntList expects; an empty list is written
            // as <>.
            for (int element : *ints) out += std::to_string(element) + ",";
            out += ">";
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
