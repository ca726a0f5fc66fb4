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

// Row class X_t2 = ZKDBRowT<X_t2>: the cells of one row and the class statics.
template <class Derived>
class ZKDBRowT : public ZKDBRowBase {
public:
    explicit ZKDBRowT(const ZKDBFamilyDesc& desc) : m_desc(desc) {
        m_generated = true;
        buildCells(desc);
        initStatics();
    }

    int getSerialColNum() override {
        if (serialColumnName().empty()) return -1;
        for (size_t i = 0; i < m_staticColumnVec.size(); ++i)
            if (m_staticColumnVec[i] == serialColumnName()) return int(i);
        return -1;
    }
    std::string getTableName() override { return m_name; }
    std::string getPrimaryWhere() override { return primaryWhere(); }
    std::vector<ZKDBDataTypeBase*> getPrimaryData() override { return primaryData(); }
    std::string getStructDef() override { return structSchema; }
    void setTableName(std::string name) override { m_name = std::move(name); }
    const char* getColumnName_t2(const int& i) const override { return m_staticColumnVec[size_t(i)].c_str(); }
    void pushColumnName(const char* name) override { m_staticColumnVec.emplace_back(name); }
    int getHeaderType() override { return m_type; }
    virtual std::map<std::string, std::map<std::string, std::string>> getForeignKeyMap() { return m_foreignKeyMap; }

    static inline std::string m_name;
    static inline int m_type = 0;
    static inline std::string structSchema;
    static inline std::map<std::string, std::map<std::string, std::string>> m_foreignKeyMap;
    static inline std::vector<std::string> m_staticColumnVec;
    static inline std::atomic<bool> s_isInitialized{false};

private:
    // The statics are filled once per class: the flag is read with acquire and
    // set with release after everything else, under the shared row lock.
    void initStatics() {
        if (s_isInitialized.load(std::memory_order_acquire)) return;
        lock();
        if (!s_isInitialized.load(std::memory_order_relaxed)) {
            try {
                setTableName(m_desc.className);
                m_type = m_desc.kind;
                structSchema = fillForTime(m_desc.structDef);
                for (int i = 0; i < m_desc.foreignKeyCount; ++i) {
                    const ZKDBForeignKeyColumn& fk = m_desc.foreignKeys[i];
                    m_foreignKeyMap[fk.table][fk.column] = fk.refColumn;
                }
                for (int i = 0; i < m_desc.columnCount; ++i) pushColumnName(m_desc.columns[i].name);
                s_isInitialized.store(true, std::memory_order_release);
            } catch (...) {
                unLock();
                throw;
            }
        }
        unLock();
    }

    const ZKDBFamilyDesc& m_desc;
};

// The wrapper parts common to every kind: the record and the indicators.
template <class Rec, class Row, int Columns>
class ZKDBWrapperT : public DBtable {
public:
    ~ZKDBWrapperT() override { delete m_row; }
    Rec* getDataPtr() { return &m_record; }

protected:
    ZKDBWrapperT(DBtran* tran, const ZKDBFamilyDesc& desc, int line) : DBtable(desc.object, desc.database, tran) {
        initFamily(desc, &m_record, m_indicators);
        if (b_newDBBase) m_row = new Row();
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

    template <class... Cells>
    void bindCells(Cells*... cells) {
        this->ClearBoundInputs();
        (this->BindInput(cells), ...);
    }

    template <class... Args>
    void setInputValues(const ZKDBFamilyDesc& desc, Args... args) {
        if (DBtable::b_newDBBase) {
            bindCells(zkdb_detail::cellOf(args)...);
            this->m_boundInputs = true;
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
