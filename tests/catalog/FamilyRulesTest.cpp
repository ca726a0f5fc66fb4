// Every generated family against its description, by rule: its texts agree
// with its columns, a table's columns, key, order and foreign keys are in a
// fresh catalogue as declared and typed, a cursor's statement runs there with
// its columns and inputs and reads table columns into columns of their type, a
// procedure has a body (and every body a family), the row that the layer
// builds from a family carries the family's facts, and a fresh record holds
// the defaults of its columns' letters.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Db/CatalogFamilies.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/simInstalledPackages.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/ZKDBFamily.h"
#include "tests/support/CursorText.h"
#include "tests/support/TestCatalog.h"

namespace {

// Names compare as SQLite compares them: without regard to case (and a family's
// foreign-key map keeps a name as the family spells it, spaces and all).
std::string lower(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The names of a list "a, b" (none for null).
std::vector<std::string> splitList(const char* list) {
    std::vector<std::string> names;
    std::stringstream items(list ? list : "");
    for (std::string item; std::getline(items, item, ',');) names.push_back(lower(item));
    return names;
}

// The SQL type a column of each letter is declared with.
std::string sqlType(const ZKDBColumn& c) {
    switch (c.letter) {
        case 'i': return "INTEGER";
        case 'b':
        case 'x': return "BIGINT";
        case 'f': return "REAL";
        case 't': return "TIMESTAMP";
        default: return c.size ? "VARCHAR(" + std::to_string(std::max(1u, c.size - 1)) + ")" : "TEXT";
    }
}

// What a column of an SQL type holds, whatever its width.
std::string valueKind(const std::string& sqlType) {
    if (sqlType == "INTEGER" || sqlType == "BIGINT") return "number";
    if (sqlType == "TEXT" || sqlType.starts_with("VARCHAR")) return "text";
    return sqlType;
}

struct TableColumn {
    std::string name;
    std::string type;
    int keyPosition;
};

class FamilyRules : public zk::test::CatalogTest {
protected:
    void TearDown() override { sqlite3_close(db); }

    std::vector<TableColumn> columnsOf(const std::string& schema, const std::string& table) {
        std::vector<TableColumn> columns;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info(?, ?) ORDER BY cid", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                               sqlite3_column_int(stmt, 2)});
        sqlite3_finalize(stmt);
        return columns;
    }

    bool hasColumn(const std::string& table, const std::string& column) {
        for (const char* schema : {"main", "history"})
            for (const TableColumn& c : columnsOf(schema, lower(table)))
                if (lower(c.name) == lower(column)) return true;
        return false;
    }

    void expectTable(const ZKDBFamilyDesc& d) {
        const std::vector<TableColumn> found = columnsOf(d.database == ZKDB_HISTORY ? "history" : "main", d.object);
        const std::vector<std::string> tableOnly = splitList(d.tableOnlyColumns);
        ASSERT_EQ(found.size(), d.columnCount + tableOnly.size()) << "the catalogue's table has other columns";
        for (size_t i = 0; i < tableOnly.size(); ++i) EXPECT_EQ(lower(found[d.columnCount + i].name), tableOnly[i]);
        for (int i = 0; i < d.columnCount; ++i) {
            const ZKDBColumn& c = d.columns[i];
            EXPECT_EQ(found[i].name, c.name);
            EXPECT_EQ(found[i].type, sqlType(c)) << c.name;
            int wanted = 0;
            if (d.serialIsRowId) {
                wanted = i == d.serialColumn ? 1 : 0;
            } else {
                for (int k = 0; k < d.keyCount; ++k)
                    if (std::string(d.keys[k]) == c.name) wanted = k + 1;
            }
            EXPECT_EQ(found[i].keyPosition, wanted) << c.name << " in the key";
        }
        if (d.serialColumn >= 0) {
            ASSERT_LT(d.serialColumn, d.columnCount);
            EXPECT_TRUE(d.columns[d.serialColumn].letter == 'i' || d.columns[d.serialColumn].letter == 'b');
        }
        std::stringstream order(d.order);
        for (std::string item; std::getline(order, item, ',');) {
            std::string column;
            std::stringstream(item) >> column;
            EXPECT_TRUE(hasColumn(d.object, column)) << "order by " << column;
        }
        for (int i = 0; i < d.foreignKeyCount; ++i) {
            const ZKDBForeignKeyColumn& fk = d.foreignKeys[i];
            EXPECT_TRUE(hasColumn(d.object, fk.column)) << "foreign key column " << fk.column;
            EXPECT_TRUE(hasColumn(fk.table, fk.refColumn)) << "referenced " << fk.table << "." << fk.refColumn;
        }
    }

    void expectCursorStatement(const ZKDBFamilyDesc& d) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = zk::test::withParameters(d.sql);
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_column_count(stmt), d.columnCount);
        EXPECT_EQ(sqlite3_bind_parameter_count(stmt), int(std::string(d.inputTypes).size()));
        for (int i = 0; i < std::min(d.columnCount, sqlite3_column_count(stmt)); ++i) {
            // A column that reads a table column straight holds what that column
            // holds (a number, a text, ...), though its width may differ.
            if (const char* read = sqlite3_column_decltype(stmt, i)) {
                EXPECT_EQ(valueKind(sqlType(d.columns[i])), valueKind(read)) << d.columns[i].name << " reads " << read;
            }
        }
        sqlite3_finalize(stmt);
    }

    sqlite3* db = catalog.open();
};

TEST_F(FamilyRules, EveryFamilyAgreesWithItsDescriptionAndTheCatalogue) {
    static const char* const kFolder[] = {"", "Tbl", "Proc", "Cursor"};
    static const char* const kWord[] = {"", "Table ", "Procedure ", "Cursor "};
    ASSERT_FALSE(zkfam::catalogFamilies().empty());
    for (const ZKDBFamilyDesc* family : zkfam::catalogFamilies()) {
        const ZKDBFamilyDesc& d = *family;
        SCOPED_TRACE(d.object);
        ASSERT_TRUE(d.kind >= ZKDB_TABLE && d.kind <= ZKDB_CURSOR);
        const std::string root = d.database == ZKDB_HISTORY ? "HistoryDB" : "Db";
        EXPECT_EQ(std::string(d.headerPath), "include/" + root + "/" + kFolder[d.kind] + "/" + d.object);
        EXPECT_EQ(std::string(d.description), kWord[d.kind] + std::string(d.className));
        std::string columnList, structDef;
        for (int i = 0; i < d.columnCount; ++i) {
            const ZKDBColumn& c = d.columns[i];
            columnList += (i ? ", " : "") + std::string(c.name);
            structDef += c.letter + (c.size ? std::to_string(c.size) : "") + "|";
        }
        EXPECT_EQ(d.columnList, columnList);
        EXPECT_EQ(d.structDef, structDef);
        if (d.kind == ZKDB_TABLE) {
            expectTable(d);
            continue;
        }
        EXPECT_EQ(d.keyCount + d.foreignKeyCount, 0);
        EXPECT_EQ(d.serialColumn, -1);
        if (d.sql) {
            expectCursorStatement(d);
            EXPECT_EQ(zk::db::findProcedure(d.object), nullptr) << "a cursor with a statement has no body";
        } else {
            EXPECT_NE(zk::db::findProcedure(d.object), nullptr) << "no body is registered";
        }
    }
}

// The row the layer builds over a family, with class facts of its own as each
// generated row class has. The facts come first: the row fills them as it is made.
struct RowFacts {
    ZKDBRowStatics facts;
};
class RowOf : private RowFacts, public ZKDBGeneratedRow {
public:
    explicit RowOf(const ZKDBFamilyDesc& d) : ZKDBGeneratedRow(d, facts) {}
};

// The value cell a column of each letter gets: a time is a 64-bit number.
int cellType(char letter) {
    switch (letter) {
        case 'i': return ZKDBInt().getDataType();
        case 'b':
        case 'x': return ZKDBInt64().getDataType();
        case 'f': return ZKDBFloat().getDataType();
        case 't': return ZKDB_datetime().getDataType();
        default: return ZKDB_string().getDataType();
    }
}

TEST(FamilyRows, EveryRowCarriesItsFamilysFacts) {
    for (const ZKDBFamilyDesc* family : zkfam::catalogFamilies()) {
        const ZKDBFamilyDesc& d = *family;
        SCOPED_TRACE(d.object);
        RowOf row(d);
        EXPECT_TRUE(row.isGeneratedRow());
        EXPECT_EQ(row.getHeaderType(), d.kind);
        EXPECT_EQ(row.getTableName(), d.className);
        std::string structDef = d.structDef;
        std::replace(structDef.begin(), structDef.end(), 'x', 'b');
        EXPECT_EQ(row.getStructDef(), structDef);
        EXPECT_EQ(row.getSerialColNum(), d.serialColumn);

        const std::vector<ZKDBDataTypeBase*> cells = row.getData();
        ASSERT_EQ(cells.size(), size_t(d.columnCount));
        std::map<std::string, ZKDBDataTypeBase*> cellOf;
        for (int i = 0; i < d.columnCount; ++i) {
            EXPECT_EQ(row.getColumnName(i), d.columns[i].name);
            EXPECT_EQ(cells[i]->getDataType(), cellType(d.columns[i].letter)) << d.columns[i].name;
            cellOf[d.columns[i].name] = cells[i];
        }

        // The key binds the cells of its columns, in key order.
        const std::vector<ZKDBDataTypeBase*> keyCells = row.getPrimaryData();
        ASSERT_EQ(keyCells.size(), size_t(d.keyCount));
        std::string where;
        for (int k = 0; k < d.keyCount; ++k) {
            EXPECT_EQ(keyCells[k], cellOf[d.keys[k]]) << d.keys[k];
            where += std::string(k ? "AND " : "") + d.keys[k] + " = ?";
        }
        EXPECT_EQ(row.getPrimaryWhere(), where);

        std::map<std::string, std::map<std::string, std::string>> foreignKeys;
        for (int i = 0; i < d.foreignKeyCount; ++i)
            foreignKeys[d.foreignKeys[i].table][d.foreignKeys[i].column] = d.foreignKeys[i].refColumn;
        EXPECT_EQ(row.getForeignKeyMap(), foreignKeys);
    }
}

// A fresh record, made over memory that held something else: numbers 0, arrays
// empty, owned texts null, date-times cleared.
template <class Record>
void expectFreshRecord(const ZKDBFamilyDesc& d, std::set<char>& lettersSeen) {
    SCOPED_TRACE(d.object);
    alignas(Record) unsigned char memory[sizeof(Record)];
    std::memset(memory, 0xA5, sizeof memory);
    Record* record = new (memory) Record;
    const DB_DATETIME cleared;
    for (int i = 0; i < d.columnCount; ++i) {
        const ZKDBColumn& c = d.columns[i];
        const unsigned char* cell = memory + c.offset;
        lettersSeen.insert(c.letter);
        switch (c.letter) {
            case 'i': EXPECT_EQ(*reinterpret_cast<const int*>(cell), 0) << c.name; break;
            case 'b':
            case 'x': EXPECT_EQ(*reinterpret_cast<const long long*>(cell), 0) << c.name; break;
            case 'f': EXPECT_EQ(*reinterpret_cast<const float*>(cell), 0.0f) << c.name; break;
            case 't': {
                const auto& time = *reinterpret_cast<const DB_DATETIME*>(cell);
                EXPECT_EQ(std::memcmp(&time.stamp, &cleared.stamp, sizeof time.stamp), 0) << c.name;
                EXPECT_STREQ(time.text, "") << c.name;
                EXPECT_EQ(time.flag, 0) << c.name;
                break;
            }
            default:
                if (c.size)
                    EXPECT_STREQ(reinterpret_cast<const char*>(cell), "") << c.name;
                else
                    EXPECT_EQ(*reinterpret_cast<char* const*>(cell), nullptr) << c.name;
        }
    }
    record->~Record();
}

TEST(FamilyRecords, FreshRecordsHoldTheDefaultsOfTheirLetters) {
    // Families that together have a column of every letter.
    std::set<char> lettersSeen;
    expectFreshRecord<ArchGroupCopy_t>(zkfam::ArchGroupCopy_family, lettersSeen);
    expectFreshRecord<SimInstalledPackages_t>(zkfam::SimInstalledPackages_family, lettersSeen);
    expectFreshRecord<JMAdminJobInfoTable_t>(zkfam::JMAdminJobInfoTable_family, lettersSeen);
    expectFreshRecord<JMBkpJobInfo_t>(zkfam::JMBkpJobInfo_family, lettersSeen);
    EXPECT_EQ(lettersSeen, (std::set<char>{'i', 'b', 'x', 'f', 't', 's', 'u'}));
}

TEST(ProcedureBodies, EveryBodyBelongsToOneFamily) {
    std::set<std::string> bodiless;
    for (const ZKDBFamilyDesc* family : zkfam::catalogFamilies())
        if (family->kind != ZKDB_TABLE && !family->sql) bodiless.insert(family->object);
    for (const std::string& object : zk::db::registeredProcedures())
        EXPECT_TRUE(bodiless.count(object)) << "the body " << object << " has no procedure or cursor description";
    EXPECT_EQ(zk::db::refusedProcedures(), std::vector<std::string>{}) << "a second body was registered";
}

}  // namespace
