#pragma once
// Table-driven checks of generated catalogue families: what a family shows of
// itself through its row and wrapper (familyFacts), one expectation
// (expectFamily) that compares that and the family's description with the facts
// a test lists per family, and one (expectTableColumns) that a fresh catalogue
// has a table with the columns its users name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/db/ZKDBFamilyDesc.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

struct FamilyFacts {
    std::string tableName;      // row table name
    int headerType = 0;         // row kind
    std::string structSchema;   // the row's struct string (x read as b)
    std::string columnNames;    // the row's column names joined by ", "
    std::string primaryWhere;
    std::string primaryData;    // positions of the key cells in the row, joined by ","
    int serialColumn = -1;
    std::string foreignKeys;    // "table(column=refColumn,...)" per referenced table, by table name
    std::string wrapperObject;  // the object name the wrapper hands the layer
    int wrapperKind = 0;
};

template <class Map>
std::string renderForeignKeys(const Map& map) {
    std::string text;
    for (const auto& [table, columns] : map) {
        std::string pairs;
        for (const auto& [column, ref] : columns) pairs += (pairs.empty() ? "" : ",") + column + "=" + ref;
        text += (text.empty() ? "" : " ") + table + "(" + pairs + ")";
    }
    return text;
}

template <class Row, class Wrapper>
FamilyFacts familyFacts() {
    Row row;
    Wrapper wrapper(nullptr);
    FamilyFacts f;
    f.tableName = row.getTableName();
    f.headerType = row.getHeaderType();
    f.structSchema = row.getStructDef();
    for (int i = 0; i < int(Row::m_staticColumnVec.size()); ++i)
        f.columnNames += (i ? ", " : "") + std::string(row.getColumnName_t2(i));
    f.primaryWhere = row.getPrimaryWhere();
    const auto cells = row.getData();
    for (const auto* key : row.getPrimaryData())
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i] == key) f.primaryData += (f.primaryData.empty() ? "" : ",") + std::to_string(i);
    f.serialColumn = row.getSerialColNum();
    f.foreignKeys = renderForeignKeys(row.getForeignKeyMap());
    f.wrapperObject = wrapper.getTableName();
    f.wrapperKind = wrapper.getKind();
    return f;
}

inline std::string timesAsInt64(std::string s) {
    for (char& c : s)
        if (c == 'x') c = 'b';
    return s;
}

// The facts of one family of the main database, as its description gives them.
struct FamilyCase {
    FamilyFacts (*facts)();
    const ZKDBFamilyDesc* desc;
    const char* object;
    const char* className;
    int kind;
    const char* columnList;
    const char* structDef;
    const char* primaryWhere;
    const char* primaryData;
    int serialColumn;
    const char* foreignKeys;
    const char* order;                   // tables; "" otherwise
    const char* revisionOrSignature;     // revision of a table, signature of a procedure, "" for none
    const char* inputTypes = "";         // procedures and cursors: one letter per input
    const char* inputFormat = nullptr;   // procedures: the text-mode format
};

inline void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.object; }

inline void expectFamily(const FamilyCase& c) {
    static const char* const kFolder[] = {"", "Tbl", "Proc", "Cursor"};
    static const char* const kWord[] = {"", "Table ", "Procedure ", "Cursor "};
    const FamilyFacts f = c.facts();
    const ZKDBFamilyDesc& desc = *c.desc;

    EXPECT_STREQ(desc.object, c.object);
    EXPECT_EQ(f.wrapperObject, c.object);
    EXPECT_STREQ(desc.className, c.className);
    EXPECT_EQ(f.tableName, c.className);
    EXPECT_EQ(desc.kind, c.kind);
    EXPECT_EQ(f.headerType, c.kind);
    EXPECT_EQ(f.wrapperKind, c.kind);
    EXPECT_EQ(desc.database, ZKDB_MAIN);
    EXPECT_EQ(std::string(desc.headerPath), std::string("include/Db/") + kFolder[c.kind] + "/" + c.object);
    EXPECT_EQ(std::string(desc.description), kWord[c.kind] + std::string(c.className));

    EXPECT_STREQ(desc.columnList, c.columnList);
    EXPECT_EQ(f.columnNames, c.columnList);
    EXPECT_STREQ(desc.structDef, c.structDef);
    EXPECT_EQ(f.structSchema, timesAsInt64(c.structDef));

    EXPECT_EQ(f.primaryWhere, c.primaryWhere);
    EXPECT_EQ(f.primaryData, c.primaryData);
    EXPECT_EQ(f.serialColumn, c.serialColumn);
    EXPECT_EQ(f.foreignKeys, c.foreignKeys);
    EXPECT_STREQ(desc.order ? desc.order : "", c.order);

    const char* tag = c.kind == ZKDB_TABLE ? desc.revision : desc.signature;
    EXPECT_STREQ(tag ? tag : "", c.revisionOrSignature);
    if (c.kind != ZKDB_TABLE) {
        EXPECT_EQ(desc.revision, nullptr);
    }
    if (c.kind != ZKDB_PROCEDURE) {
        EXPECT_EQ(desc.signature, nullptr);
    }
    EXPECT_STREQ(desc.inputTypes ? desc.inputTypes : "", c.inputTypes);
    if (c.inputFormat) {
        EXPECT_STREQ(desc.inputFormat, c.inputFormat);
    }
}

// The catalogue has the table, and every column of the ", "-joined list is one
// of its columns; with exact set, the table has no other column. Names compare
// without regard to case, as SQLite matches them.
inline void expectTableColumns(const TestCatalog& catalog, const std::string& table, const std::string& columns,
                               bool exact = false) {
    std::string quoted;
    int count = 0;
    for (size_t start = 0; start < columns.size(); ++count) {
        size_t end = columns.find(", ", start);
        if (end == std::string::npos) end = columns.size();
        quoted += (quoted.empty() ? "'" : ", '") + columns.substr(start, end - start) + "'";
        start = end + 2;
    }
    const std::string info = "FROM pragma_table_info('" + table + "')";
    EXPECT_EQ(catalog.scalar("SELECT count(*) " + info + " WHERE name COLLATE NOCASE IN (" + quoted + ")"), count)
        << table << ": " << columns;
    if (exact) {
        EXPECT_EQ(catalog.scalar("SELECT count(*) " + info), count) << table;
    }
}

}  // namespace zk::test
