#pragma once
// Value cells: one per column of a catalogue row and per bound input of a
// stored procedure. A cell carries a value, a null flag, an updated status and
// a cached text of the value.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

enum UpdatedStatus : int32_t { NotUpdated = 0, Updated = 1 };

class ZKDBDataTypeBase {
public:
    ZKDBDataTypeBase() = default;
    virtual ~ZKDBDataTypeBase() = default;
    ZKDBDataTypeBase(const ZKDBDataTypeBase&) = default;
    ZKDBDataTypeBase& operator=(const ZKDBDataTypeBase&) = default;

    // Copies length bytes into the value's storage from byte offset on.
    virtual bool setData(const char* src, int offset, int length, bool);
    virtual void clearMemoryOnNULL() {}
    // Makes the cached text from the value.
    virtual void setString() const;
    virtual const std::string& getStr() const { return m_text; }
    virtual int getDataType() const { return 0; }
    // The value as SQL literal text ("NULL" for a null cell); the int is unused.
    virtual std::string toString(int) const;

    void setInternalNull(bool null);
    void setUpdated(UpdatedStatus status) { m_updated = status; }
    bool isNull() const { return m_isNull; }
    UpdatedStatus getUpdated() const { return m_updated; }
    bool isTextCurrent() const { return m_textCurrent; }

protected:
    bool m_isNull = true;
    UpdatedStatus m_updated = NotUpdated;
    bool m_reserved = false;
    mutable std::string m_text;
    std::string m_reservedText;
    mutable bool m_textCurrent = false;
    int64_t m_reserved64 = 0;
};

extern const char ZKDB_int_format[];
extern const char ZKDB_float_format[];
extern const char ZKDB___int64_format[];

template <class T, const char* Format, int Code>
class ZKDBPrimitiveType : public ZKDBDataTypeBase {
public:
    ZKDBPrimitiveType() {
        setInternalNull(true);
        setUpdated(NotUpdated);
    }
    explicit ZKDBPrimitiveType(T value) : m_value(value) {
        setInternalNull(false);
        setUpdated(Updated);
    }

    bool setData(const char* src, int offset, int length, bool) override {
        if (offset < 0 || length < 0 || size_t(offset) + size_t(length) > sizeof(T)) return false;
        std::memcpy(reinterpret_cast<char*>(&m_value) + offset, src, size_t(length));
        m_textCurrent = false;
        return true;
    }
    void setString() const override;
    int getDataType() const override { return Code; }
    std::string toString(int) const override {
        if (m_isNull) return "NULL";
        setString();
        return m_text;
    }
    static const char* getFormatString() { return Format; }

    T value() const { return m_value; }

private:
    T m_value{};
};

template <class T, const char* Format, int Code>
void ZKDBPrimitiveType<T, Format, Code>::setString() const {
    char buffer[100];
    if constexpr (std::is_same_v<T, float>)
        std::snprintf(buffer, sizeof buffer, Format, static_cast<double>(m_value));
    else
        std::snprintf(buffer, sizeof buffer, Format, m_value);
    m_text = buffer;
    m_textCurrent = true;
}

using ZKDBInt = ZKDBPrimitiveType<int, ZKDB_int_format, 1>;
using ZKDBFloat = ZKDBPrimitiveType<float, ZKDB_float_format, 2>;
using ZKDBInt64 = ZKDBPrimitiveType<long long, ZKDB___int64_format, 4>;

// The ODBC time stamp.
struct tagTIMESTAMP_STRUCT {
    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t fraction = 0;
};

// The layer's time stamp: the ODBC fields, zero when constructed (16 bytes).
struct ZKTIMESTAMP_STRUCT : tagTIMESTAMP_STRUCT {
    ZKTIMESTAMP_STRUCT() = default;
};
static_assert(sizeof(ZKTIMESTAMP_STRUCT) == 16);

template <class T, int Code>
class ZKDBCompositeType : public ZKDBDataTypeBase {
public:
    ZKDBCompositeType() = default;
    // A cell holding value: not null, updated.
    explicit ZKDBCompositeType(const T& value) {
        setInternalNull(false);
        setUpdated(Updated);
        m_value = value;
    }
    int getDataType() const override { return Code; }
    const T& value() const { return m_value; }

protected:
    T m_value{};
};

class ZKDB_datetime : public ZKDBCompositeType<ZKTIMESTAMP_STRUCT, 5> {
public:
    ZKDB_datetime() = default;
    bool setData(const char* src, int offset, int length, bool) override;
    void setString() const override;
    std::string toString(int) const override;
};

class ZKDB_string : public ZKDBCompositeType<std::string, 6> {
public:
    ZKDB_string() = default;
    explicit ZKDB_string(const std::string& value) : ZKDBCompositeType(value) {}
    explicit ZKDB_string(const char* value) : ZKDB_string(std::string(value ? value : "")) {}
    void clearMemoryOnNULL() override { m_value = ""; }
    bool setData(const char* src, int offset, int length, bool) override;
    void setString() const override;
    std::string toString(int) const override;
};

// The record member of a date-time column.
struct DB_DATETIME {
    DB_DATETIME() { clear(); }
    ~DB_DATETIME() = default;
    DB_DATETIME(const DB_DATETIME& other) { *this = other; }
    void clear();
    DB_DATETIME& operator=(const tagTIMESTAMP_STRUCT& stamp);
    DB_DATETIME& operator=(const DB_DATETIME& other);

    tagTIMESTAMP_STRUCT stamp;
    char text[40];
    uint8_t flag;
};

// "YYYY-MM-DD HH:MM:SS[.fffffffff]" and back; false when the text is not one.
std::string zkdbFormatTimestamp(const tagTIMESTAMP_STRUCT& stamp);
bool zkdbParseTimestamp(const char* text, tagTIMESTAMP_STRUCT& stamp);

namespace zkcast {
// Narrows to int keeping the low 32 bits.
template <class T>
int d(T value);
template <>
inline int d<long>(long value) { return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long>(value))); }
template <>
inline int d<unsigned long>(unsigned long value) { return static_cast<int>(static_cast<uint32_t>(value)); }
}  // namespace zkcast
