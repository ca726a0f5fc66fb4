/*
 * Copies and releases records column by column as the family's description directs, and fills the
 * names, schema and foreign keys that all rows of one class share. Copy and release agree on
 * ownership: a text column of size 0 is a heap pointer from strdup, to be released with free,
 * while other texts are arrays inside the record. Each row builds its own cells, then initStatics
 * fills the shared part if no earlier row has; the getters read it without taking the lock.
 */
#include "platform/db/ZKDBFamily.h"

#include <cstdlib>

namespace {

char* duplicate(const char* text) { return text ? strdup(text) : nullptr; }

}  // namespace

void zkdbAssignRecord(const ZKDBFamilyDesc& desc, void* to, const void* from) {
    if (to == from) return;
    auto* dst = static_cast<char*>(to);
    auto* src = static_cast<const char*>(from);
    for (int i = 0; i < desc.columnCount; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        switch (c.letter) {
            case 'i': std::memcpy(dst + c.offset, src + c.offset, sizeof(int)); break;
            case 'b':
            case 'x': std::memcpy(dst + c.offset, src + c.offset, sizeof(long long)); break;
            case 'f': std::memcpy(dst + c.offset, src + c.offset, sizeof(float)); break;
            case 't':
                *reinterpret_cast<DB_DATETIME*>(dst + c.offset) = *reinterpret_cast<const DB_DATETIME*>(src + c.offset);
                break;
            default:
                if (c.size == 0) {
                    char*& owned = *reinterpret_cast<char**>(dst + c.offset);
                    // Duplicated before the old text is freed, so the source is read while both
                    // texts still exist. A null source makes the target null.
                    char* copy = duplicate(*reinterpret_cast<char* const*>(src + c.offset));
                    std::free(owned);
                    owned = copy;
                } else {
                    // At most size - 1 bytes are taken, leaving room for the terminator: with size
                    // 4, a source of abcd becomes abc and a zero at index 3.
                    size_t n = strnlen(src + c.offset, c.size - 1);
                    std::memmove(dst + c.offset, src + c.offset, n);
                    dst[c.offset + n] = 0;
                }
        }
    }
}

void zkdbFreeOwnedTexts(const ZKDBFamilyDesc& desc, void* record) {
    for (int i = 0; i < desc.columnCount; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        if ((c.letter == 's' || c.letter == 'u') && c.size == 0) {
            char*& owned = *reinterpret_cast<char**>(static_cast<char*>(record) + c.offset);
            std::free(owned);
            // Nulling the pointer makes a second call on the same record harmless, as free ignores
            // null.
            owned = nullptr;
        }
    }
}

ZKDBGeneratedRow::ZKDBGeneratedRow(const ZKDBFamilyDesc& desc, ZKDBRowStatics& statics) : m_class(statics) {
    m_generated = true;
    buildCells(desc);
    initStatics(desc);
}

void ZKDBGeneratedRow::initStatics(const ZKDBFamilyDesc& desc) {
    if (m_class.s_isInitialized.load(std::memory_order_acquire)) return;
    lock();
    try {
        // Checked again because another thread may have filled the statics while this one waited.
        // Relaxed order is enough here, since the lock already orders the accesses.
        if (!m_class.s_isInitialized.load(std::memory_order_relaxed)) {
            setTableName(desc.className);
            m_class.m_type = desc.kind;
            m_class.structSchema = fillForTime(desc.structDef);
            for (int i = 0; i < desc.foreignKeyCount; ++i) {
                const ZKDBForeignKeyColumn& fk = desc.foreignKeys[i];
                m_class.m_foreignKeyMap[fk.table][fk.column] = fk.refColumn;
            }
            // Names are appended in description order, so a name's position is the column index
            // that getColumnName_t2 and getSerialColNum use.
            for (int i = 0; i < desc.columnCount; ++i) pushColumnName(desc.columns[i].name);
            m_class.s_isInitialized.store(true, std::memory_order_release);
        }
    } catch (...) {
        // Leave nothing half filled, so that the next row fills the statics afresh.
        m_class.m_foreignKeyMap.clear();
        // Without this, a retry would append after the leftovers: a failure after two of three
        // names would end with five, shifting the indexes.
        m_class.m_staticColumnVec.clear();
        unLock();
        throw;
    }
    unLock();
}

int ZKDBGeneratedRow::getSerialColNum() {
    // The result is a zero-based index, 2 for the third column; -1 means no serial column, or a
    // name not among the columns.
    if (serialColumnName().empty()) return -1;
    for (size_t i = 0; i < m_class.m_staticColumnVec.size(); ++i)
        if (m_class.m_staticColumnVec[i] == serialColumnName()) return int(i);
    return -1;
}

std::string ZKDBGeneratedRow::getTableName() { return m_class.m_name; }
std::string ZKDBGeneratedRow::getPrimaryWhere() { return primaryWhere(); }
std::vector<ZKDBDataTypeBase*> ZKDBGeneratedRow::getPrimaryData() { return primaryData(); }
std::string ZKDBGeneratedRow::getStructDef() { return m_class.structSchema; }
// The name lives in the shared statics, so setting it through one row changes it for every row of
// the class.
void ZKDBGeneratedRow::setTableName(std::string name) { m_class.m_name = std::move(name); }

const char* ZKDBGeneratedRow::getColumnName_t2(const int& i) const {
    // The index is not checked: i must lie between 0 and the column count minus 1. The pointer
    // refers to the shared vector's own text.
    return m_class.m_staticColumnVec[size_t(i)].c_str();
}

void ZKDBGeneratedRow::pushColumnName(const char* name) { m_class.m_staticColumnVec.emplace_back(name); }
int ZKDBGeneratedRow::getHeaderType() { return m_class.m_type; }

std::map<std::string, std::map<std::string, std::string>> ZKDBGeneratedRow::getForeignKeyMap() {
    return m_class.m_foreignKeyMap;
}
