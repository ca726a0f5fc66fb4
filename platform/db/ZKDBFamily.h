#pragma once
// The shared half of every generated catalogue family: the row class template
// with its class-wide statics, the record helpers and the wrapper templates of
// tables, stored procedures and cursors. A generated header holds only the
// family's facts (ZKDBFamilyDesc) and thin classes over these templates.
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/db/DBtable.h"
#include "platform/db/DBtran.h"
#include "platform/db/ZKDBFamilyDesc.h"
#include "platform/db/ZKDBRowBase.h"

// Record helpers: assignment (arrays bounded and terminated, owned texts
// duplicated, null kept null) and the release of owned texts.
void zkdbAssignRecord(const ZKDBFamilyDesc& desc, void* to, const void* from);
void zkdbFreeOwnedTexts(const ZKDBFamilyDesc& desc, void* record);

// The class-wide description of one row class, filled once per process.
struct ZKDBRowStatics {
    std::string m_name;
    int m_type = 0;
    std::string structSchema;
    std::map<std::string, std::map<std::string, std::string>> m_foreignKeyMap;
    std::vector<std::string> m_staticColumnVec;
    std::atomic<bool> s_isInitialized{false};
};

// What every generated row does, written once: a row class only supplies its
// statics, so that each family adds little code to compile.
class ZKDBGeneratedRow : public ZKDBRowBase {
public:
    int getSerialColNum() override;
    std::string getTableName() override;
    std::string getPrimaryWhere() override;
    std::vector<ZKDBDataTypeBase*> getPrimaryData() override;
    std::string getStructDef() override;
    void setTableName(std::string name) override;
    const char* getColumnName_t2(const int& i) const override;
    void pushColumnName(const char* name) override;
    int getHeaderType() override;
    virtual std::map<std::string, std::map<std::string, std::string>> getForeignKeyMap();

protected:
    ZKDBGeneratedRow(const ZKDBFamilyDesc& desc, ZKDBRowStatics& statics);

private:
    // The statics are filled once per class: the flag is read with acquire and
    // set with release after everything else, under the shared row lock.
    void initStatics(const ZKDBFamilyDesc& desc);

    ZKDBRowStatics& m_class;
};

// Row class X_t2 = ZKDBRowT<X_t2>: one set of statics per class.
template <class Derived>
class ZKDBRowT : public ZKDBGeneratedRow {
public:
    explicit ZKDBRowT(const ZKDBFamilyDesc& desc) : ZKDBGeneratedRow(desc, s_class) {}

    static inline ZKDBRowStatics s_class;
    static inline std::string& m_name = s_class.m_name;
    static inline int& m_type = s_class.m_type;
    static inline std::string& structSchema = s_class.structSchema;
    static inline std::map<std::string, std::map<std::string, std::string>>& m_foreignKeyMap = s_class.m_foreignKeyMap;
    static inline std::vector<std::string>& m_staticColumnVec = s_class.m_staticColumnVec;
    static inline std::atomic<bool>& s_isInitialized = s_class.s_isInitialized;
};

// The wrapper parts common to every kind: the record and the indicators.
template <class Rec, class Row, int Columns>
class ZKDBWrapperT : public DBtable {
public:
    Rec* getDataPtr() { return &m_record; }

protected:
    ZKDBWrapperT(DBtran* tran, const ZKDBFamilyDesc& desc, int line) : DBtable(desc.object, desc.database, tran) {
        initFamily(desc, &m_record, m_indicators);
        if (b_newDBBase) m_makeRow = []() -> ZKDBRowBase* { return new Row(); };
        joinTransaction(line);
    }

    Rec m_record;
    int m_indicators[Columns] = {};
};

template <class Rec, class Row, int Columns>
class ZKDBTableT : public ZKDBWrapperT<Rec, Row, Columns> {
public:
    ~ZKDBTableT() override { this->dataBindClear(); }
    void setValues(Rec* rec) { this->m_record = *rec; }

protected:
    using ZKDBWrapperT<Rec, Row, Columns>::ZKDBWrapperT;
};

namespace zkdb_detail {
inline ZKDBDataTypeBase* cellOf(int v) { return new ZKDBInt(v); }
inline ZKDBDataTypeBase* cellOf(long long v) { return new ZKDBInt64(v); }
inline ZKDBDataTypeBase* cellOf(const char* v) {
    if (v) return new ZKDB_string(v);
    return new ZKDB_string();  // a null text stays null
}
inline size_t textSize(int) { return 12; }
inline size_t textSize(long long) { return 22; }
inline size_t textSize(const char* v) { return v ? std::strlen(v) : 0; }
}  // namespace zkdb_detail

// Stored procedures and the cursors whose body is registered code.
template <class Rec, class Row, int Columns>
class ZKDBProcT : public ZKDBWrapperT<Rec, Row, Columns> {
protected:
    using ZKDBWrapperT<Rec, Row, Columns>::ZKDBWrapperT;

    // The layer takes the cells; the call passes them from now on.
    template <class... Cells>
    void bindCells(Cells*... cells) {
        this->ClearBoundInputs();
        (this->BindInput(cells), ...);
        this->m_boundInputs = true;
    }

    template <class... Args>
    void setInputValues(const ZKDBFamilyDesc& desc, Args... args) {
        if (DBtable::b_newDBBase) {
            bindCells(zkdb_detail::cellOf(args)...);
        } else {
            this->valuesClauseCheck(std::strlen(desc.inputFormat) + (size_t{0} + ... + zkdb_detail::textSize(args)));
            this->CallDBsprintfWrapper(desc.inputFormat, args...);
        }
    }
};

// Cursors with an SQL text: the inputs are printed into it (bound values in the end).
template <class Rec, class Row, int Columns>
class ZKDBCursorT : public ZKDBWrapperT<Rec, Row, Columns> {
protected:
    using ZKDBWrapperT<Rec, Row, Columns>::ZKDBWrapperT;

    template <class... Args>
    void setCursorValues(const ZKDBFamilyDesc& desc, Args... args) {
        this->querySizeCheck(2 * (std::strlen(desc.sql) + (size_t{0} + ... + zkdb_detail::textSize(args))), false);
        this->CallDBsprintfWrapper(desc.sql, args...);
    }
};
