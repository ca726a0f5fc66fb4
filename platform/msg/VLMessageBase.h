#pragma once
// Tagged message records of the job manager: a record is named by its message
// type (group, id); each field by the pair of numbers that the job manager's
// schema gives it, and holds a number, a text, a nested record or a list of
// records, a list of records or a list of 32-bit numbers. A field set through
// the generated accessors (setint64, setlistint, setstring) also carries the
// check values of the record kind and of the field, and reads back only with
// the same ones. serialize writes the record as one text for the job manager;
// serializeXml and unserializeXml give and read the XML form of ours:
//   <r type="group.id"><n f="a.b">number</n><t f="a.b">text</t>
//   <r f="a.b" type="g.i">...</r><l f="a.b"><r type="g.i">...</r>...</l>
//   <i f="a.b">1,2,</i></r>
// where a field with check values has the attribute c="message.field".
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A field of a generated record: its index, its tag and its own check value.
struct VLField {
    int index;
    int tag;
    int check;
};

class VLMessageBase {
public:
    using FieldId = std::pair<int, int>;
    using IntList = std::vector<int>;
    // The check values of a field: the record kind's and the field's own.
    struct Checks {
        int message = 0;
        int field = 0;
        bool operator==(const Checks&) const = default;
    };

    VLMessageBase(int group, int id) : m_type(group, id) {}
    // Readies the messaging library for (un)serialising records: 0 when ready.
    // Ours needs no set-up, so it is always ready.
    static int Initialize() { return 0; }
    virtual ~VLMessageBase() = default;
    VLMessageBase(const VLMessageBase&) = delete;
    VLMessageBase& operator=(const VLMessageBase&) = delete;

    FieldId messageType() const { return m_type; }

    void setNumber(FieldId field, long long value) { put(field, value); }
    void setText(FieldId field, std::string value) { put(field, std::move(value)); }
    // The record takes ownership of nested records.
    void setRecord(FieldId field, std::unique_ptr<VLMessageBase> record);
    void addToList(FieldId field, std::unique_ptr<VLMessageBase> record);

    // Fields by index and tag with check values. A getter finds nothing when
    // the field is not set, is of another kind, or was set with other check
    // values (or without any). getlistint with create makes an absent list
    // empty, with these check values.
    void setint64(int index, int tag, long long value, int messageCheck, int fieldCheck);
    const long long* getint64(int index, int tag, int messageCheck, int fieldCheck) const;
    void setlistint(int index, int tag, IntList values, int messageCheck, int fieldCheck);
    IntList* getlistint(int index, int tag, int messageCheck, int fieldCheck, bool create);
    const IntList* getlistint(int index, int tag, int messageCheck, int fieldCheck) const;
    void setstring(int index, int tag, std::string value, int messageCheck, int fieldCheck);
    const std::string* getstring(int index, int tag, int messageCheck, int fieldCheck) const;

    // Readers (null or false when the field is not set or of another kind).
    const long long* number(FieldId field) const;
    const std::string* text(FieldId field) const;
    const VLMessageBase* record(FieldId field) const;
    const std::vector<std::unique_ptr<VLMessageBase>>* list(FieldId field) const;

    // "{group.id|a.b=number;a.b=\"text\";a.b={...};a.b=[{...},...];a.b=<1,2,>;}",
    // texts with backslash and double quote escaped, and "a.b@message.field="
    // for a field with check values. Returns 0.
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
    using Value = std::variant<long long, std::string, std::unique_ptr<VLMessageBase>, List, IntList>;

    // Sets a plain field, or a field with check values.
    void put(FieldId field, Value value);
    void put(FieldId field, Value value, Checks checks);
    // The field of that kind, when it carries exactly these check values.
    template <class T>
    const T* checked(FieldId field, Checks checks) const;

    FieldId m_type;
    std::map<FieldId, Value> m_fields;
    std::map<FieldId, Checks> m_checks;  // fields set with check values
};
