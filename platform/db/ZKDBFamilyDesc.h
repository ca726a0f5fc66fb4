#pragma once
// The class-wide facts of one catalogue family (table, stored procedure or
// cursor) as the family generator writes them: the layer reads and writes the
// family's record through this description.
#include <cstddef>

enum ZKDBKind { ZKDB_TABLE = 1, ZKDB_PROCEDURE = 2, ZKDB_CURSOR = 3 };

// Database selector of the DBtable constructor.
enum ZKDBDatabase { ZKDB_MAIN = 0, ZKDB_HISTORY = 5 };

struct ZKDBColumn {
    const char* name;     // as the description spells it
    const char* sqlName;  // the name as SQL text (quoted where it is a keyword)
    char letter;          // i b x f t s u
    unsigned size;        // bytes of an array column (s/u with N), 0 for an owned text
    size_t offset;        // of the member in the record
};

struct ZKDBForeignKeyColumn {
    const char* table;     // referenced table
    const char* column;    // this table's column
    const char* refColumn; // the referenced column
};

struct ZKDBFamilyDesc {
    const char* object;       // database object name
    const char* className;    // X, also the row table name
    int kind;                 // ZKDBKind
    int database;             // ZKDBDatabase
    const char* headerPath;   // "include/Db/Tbl/archAgingRule"
    const char* description;  // "Table ArchAgingRule"
    const char* columnList;   // "a, b, c"
    const char* structDef;    // "i|i|"
    const ZKDBColumn* columns;
    int columnCount;
    const char* const* keys;
    int keyCount;
    int serialColumn;         // position of the serial column, -1 when none
    bool serialIsRowId;       // the database numbers it (sole key); else the layer allocates it
    const char* order;        // default order text
    const char* revision;     // tables
    const char* signature;    // procedures; null when none
    const ZKDBForeignKeyColumn* foreignKeys;
    int foreignKeyCount;
    const char* inputTypes;   // one letter per input: i int, b 64-bit, s text
    const char* inputFormat;  // text-mode format of the inputs
    const char* sql;          // a cursor's SQL text with one conversion per input; null when a body runs
    // Columns of the table that the family does not carry (its users name them
    // in where texts only): "a, b" after the family's columns; null when none.
    const char* tableOnlyColumns;
};
