// Every generated family against its description, by rule: its texts agree
// with its columns, a table's columns, key, order and foreign keys are in a
// fresh catalogue as declared and typed, a cursor's statement runs there with
// its columns and inputs, and a procedure has a body (and every body a family).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Db/CatalogFamilies.h"
#include "platform/db/DBProcRegistry.h"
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

TEST(ProcedureBodies, EveryBodyBelongsToOneFamily) {
    std::set<std::string> bodiless;
    for (const ZKDBFamilyDesc* family : zkfam::catalogFamilies())
        if (family->kind != ZKDB_TABLE && !family->sql) bodiless.insert(family->object);
    for (const std::string& object : zk::db::registeredProcedures())
        EXPECT_TRUE(bodiless.count(object)) << "the body " << object << " has no procedure or cursor description";
    EXPECT_EQ(zk::db::refusedProcedures(), std::vector<std::string>{}) << "a second body was registered";
}

}  // namespace
