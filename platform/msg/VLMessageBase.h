#pragma once
// Tagged message records of the job manager: a record is named by its message
// type (group, id); each field by the pair of numbers that the job manager's
// schema gives it, and holds a number, a text, a nested record or a list of
// records. serialize writes the record as one text for the job manager;
// serializeXml and unserializeXml give and read the XML form of ours:
//   <r type="group.id"><n f="a.b">number</n><t f="a.b">text</t>
//   <r f="a.b" type="g.i">...</r><l f="a.b"><r type="g.i">...</r>...</l></r>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class VLMessageBase {
public:
    using FieldId = std::pair<int, int>;

    VLMessageBase(int group, int id) : m_type(group, id) {}
    // Readies the messaging library for (un)serialising records: 0 when ready.
    // Ours needs no set-up, so it is always ready.
    static int Initialize() { return 0; }
    virtual ~VLMessageBase() = default;
    VLMessageBase(const VLMessageBase&) = delete;
    VLMessageBase& operator=(const VLMessageBase&) = delete;

    FieldId messageType() const { return m_type; }

    void setNumber(FieldId field, long long value) { m_fields[field] = value; }
    void setText(FieldId field, std::string value) { m_fields[field] = std::move(value); }
    // The record takes ownership of nested records.
    void setRecord(FieldId field, std::unique_ptr<VLMessageBase> record);
    void addToList(FieldId field, std::unique_ptr<VLMessageBase> record);

    // Readers (null or false when the field is not set or of another kind).
    const long long* number(FieldId field) const;
    const std::string* text(FieldId field) const;
    const VLMessageBase* record(FieldId field) const;
    const std::vector<std::unique_ptr<VLMessageBase>>* list(FieldId field) const;

    // "{group.id|a.b=number;a.b=\"text\";a.b={...};a.b=[{...},...]}", texts
    // with backslash and double quote escaped. Returns 0.
    int serialize(std::string& out) const;

    // Replaces the fields by those of a text that serialize wrote for a record
    // of this type (nested records come back as plain records of their type).
    // 0, or -1 when the text is not such a text (the record is then unchanged).
    int unserialize(const std::string& text);

    // The XML form; returns 0.
    int serializeXml(std::string& out) const;
    // Replaces the fields by those of an XML form of a record of this type
    // (nested records come back as plain records of their type). 0, or -1
    // when the text is not such a form (the record is then unchanged).
    int unserializeXml(const std::string& text);

    // Replaces the fields by deep copies of other's.
    void copyFieldsFrom(const VLMessageBase& other);

    // The record's message tag, which names its kind to the XML request
    // handler: the group in the high half, the type in the low half.
    int getTagID() const { return (m_type.first << 16) | m_type.second; }

private:
    friend class VLMessageXml;
    friend class VLMessageText;
    using List = std::vector<std::unique_ptr<VLMessageBase>>;
    using Value = std::variant<long long, std::string, std::unique_ptr<VLMessageBase>, List>;

    FieldId m_type;
    std::map<FieldId, Value> m_fields;
};
