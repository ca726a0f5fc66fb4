#pragma once
// Base of every generated row class: one value cell per column, the column
// names, the key and the serial column name, which the database layer reads.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/db/ZKDBDataType.h"
#include "platform/db/ZKDBFamilyDesc.h"
#include "platform/sync/ZkSemaphore.h"

class ZKDBRowBase {
public:
    ZKDBRowBase();
    virtual ~ZKDBRowBase();
    ZKDBRowBase(const ZKDBRowBase&) = delete;

    virtual void lock();
    virtual void unLock();
    virtual std::string getColumnName(const int& i);
    virtual std::vector<ZKDBDataTypeBase*> getData();
    virtual int getSerialColNum() = 0;
    virtual std::string getTableName() = 0;
    virtual std::string getPrimaryWhere() = 0;
    virtual std::vector<ZKDBDataTypeBase*> getPrimaryData() = 0;
    virtual std::string getStructDef() { return ""; }
    virtual void setTableName(std::string name) = 0;
    virtual const char* getColumnName_t2(const int& i) const = 0;
    virtual void pushColumnName(const char* name) = 0;
    virtual int getHeaderType() { return -1; }
    virtual int searchForeignKey(std::string) { return 0; }
    virtual ZKDBRowBase& operator=(ZKDBRowBase&) { return *this; }

    // A copy of def with every 'x' (a time column) turned into 'b'.
    static std::string fillForTime(const char* def);

    bool isGeneratedRow() const { return m_generated; }
    const std::string& serialColumnName() const { return m_serialColumn; }
    const std::vector<std::string>& keyList() const { return m_keys; }

protected:
    // Registers one new null cell per column, then the key list and the serial column name.
    void buildCells(const ZKDBFamilyDesc& desc);
    std::string primaryWhere() const;
    std::vector<ZKDBDataTypeBase*> primaryData();

    static ZKSimpleDBSem* s_semColumnVec;

    bool m_generated = false;
    std::map<std::string, ZKDBDataTypeBase*> m_nameMap;
    std::vector<ZKDBDataTypeBase*> m_cells;
    std::string m_serialColumn;
    std::vector<std::string> m_keys;
    ZKSimpleDBSem* m_sem;
    int64_t m_reserved[3] = {0, 0, 0};
};
