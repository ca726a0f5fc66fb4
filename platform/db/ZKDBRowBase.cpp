/*
 * Holds the column cells of a database row and derives its key condition from them. buildCells
 * fills the cells, name map and key list from a family description; primaryWhere and primaryData
 * then walk the same key list, so placeholders and values line up. The row owns its cells, and
 * callers get bare pointers that die with it.
 */
#include "platform/db/ZKDBRowBase.h"

#include <memory>

namespace {
// Made on first use, so that a row built during another unit's static
// initialisation finds it; never freed, as rows may outlive static destruction.
ZKSimpleDBSem& columnSem() {
    static ZKSimpleDBSem* sem = new ZKSimpleDBSem(1);
    return *sem;
}
}  // namespace

ZKSimpleDBSem* ZKDBRowBase::s_semColumnVec = &columnSem();

ZKDBRowBase::ZKDBRowBase() : m_sem(new ZKSimpleDBSem(1)) {}

ZKDBRowBase::~ZKDBRowBase() {
    for (ZKDBDataTypeBase* cell : m_cells) delete cell;
    delete m_sem;
    m_sem = nullptr;
}

// Uses columnSem() because s_semColumnVec may still be null during another unit's static
// initialisation. All rows share this semaphore, not their own m_sem.
void ZKDBRowBase::lock() { columnSem().wait(); }
void ZKDBRowBase::unLock() { columnSem().release(1); }

std::string ZKDBRowBase::getColumnName(const int& i) { return getColumnName_t2(i); }

std::vector<ZKDBDataTypeBase*> ZKDBRowBase::getData() { return m_cells; }

std::string ZKDBRowBase::fillForTime(const char* def) {
    std::string out = def ? def : "";
    for (char& c : out)
        if (c == 'x') c = 'b';
    return out;
}

namespace {
std::unique_ptr<ZKDBDataTypeBase> newCell(char letter) {
    switch (letter) {
        case 'i': return std::make_unique<ZKDBInt>();
        case 'b':
        case 'x': return std::make_unique<ZKDBInt64>();
        case 'f': return std::make_unique<ZKDBFloat>();
        case 't': return std::make_unique<ZKDB_datetime>();
        // Letters s and u, and any unknown one, become text cells.
        default: return std::make_unique<ZKDB_string>();
    }
}
}  // namespace

void ZKDBRowBase::buildCells(const ZKDBFamilyDesc& desc) {
    // With the room reserved, push_back cannot throw and leak the cell just released.
    m_cells.reserve(size_t(desc.columnCount));
    for (int i = 0; i < desc.columnCount; ++i) {
        std::unique_ptr<ZKDBDataTypeBase> cell = newCell(desc.columns[i].letter);
        ZKDBDataTypeBase*& slot = m_nameMap[desc.columns[i].name];
        slot = cell.release();
        m_cells.push_back(slot);
    }
    for (int i = 0; i < desc.keyCount; ++i) m_keys.emplace_back(desc.keys[i]);
    // At -1 the name stays empty.
    if (desc.serialColumn >= 0) m_serialColumn = desc.columns[desc.serialColumn].name;
}

std::string ZKDBRowBase::primaryWhere() const {
    std::string where;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        where += m_keys[i];
        where += " = ?";
        if (i + 1 < m_keys.size()) where += "AND ";
    }
    return where;
}

std::vector<ZKDBDataTypeBase*> ZKDBRowBase::primaryData() {
    std::vector<ZKDBDataTypeBase*> data;
    // A key that names no column yields a null pointer here, and operator[] adds it to the map.
    for (const std::string& key : m_keys) data.push_back(m_nameMap[key]);
    return data;
}
