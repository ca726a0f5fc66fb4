#include "platform/db/DBSchema.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/DBConnection.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBResult.h"

namespace zk::db {
namespace {

constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS zkSchemaVersion (version INTEGER NOT NULL, fingerprint INTEGER NOT NULL)";

struct Recorded {
    long long version = 0;  // 0: a new file, or one made before versions were recorded
    long long fingerprint = 0;
};

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, mutation::atCheckout(db, sql).c_str(), -1, &stmt, nullptr);
    return Statement(stmt, sqlite3_finalize);
}

int execText(sqlite3* db, const std::string& sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return DB_OK;
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return resultCode(rc);
}

// FNV-1a over the DDL text.
long long fingerprint(const std::string& ddl) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : ddl) hash = (hash ^ c) * 16777619u;
    return hash;
}

int readRecorded(sqlite3* db, Recorded& recorded, std::string& error) {
    Statement exists = prepared(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'zkSchemaVersion'");
    int rc = exists ? sqlite3_step(exists.get()) : sqlite3_errcode(db);
    if (rc == SQLITE_DONE) return DB_OK;
    if (rc == SQLITE_ROW) {
        Statement read = prepared(db, "SELECT version, fingerprint FROM zkSchemaVersion");
        rc = read ? sqlite3_step(read.get()) : sqlite3_errcode(db);
        if (rc == SQLITE_ROW) {
            recorded.version = sqlite3_column_int64(read.get(), 0);
            recorded.fingerprint = sqlite3_column_int64(read.get(), 1);
        }
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) return DB_OK;
    }
    error = sqlite3_errmsg(db);
    return resultCode(rc);
}

// One column as the schema defines it: its name, its text (declared type, NOT
// NULL, default, key position) and whether ALTER TABLE can add it to a table
// that lacks it (not a key column, and a default wherever it may not be null).
struct Column {
    std::string name;
    std::string text;
    bool addable = false;
};

std::vector<Column> columnsOf(sqlite3* db, const std::string& schema, const std::string& table) {
    Statement stmt = prepared(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?, ?) "
                                  "ORDER BY cid");
    std::vector<Column> columns;
    if (!stmt) return columns;
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt.get(), 2, schema.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* value = sqlite3_column_text(stmt.get(), i);
            return std::string(value ? reinterpret_cast<const char*>(value) : "");
        };
        Column column{text(0), text(0) + " " + text(1)};
        const bool notNull = sqlite3_column_int(stmt.get(), 2) != 0;
        const bool hasDefault = sqlite3_column_type(stmt.get(), 3) != SQLITE_NULL;
        const int keyPosition = sqlite3_column_int(stmt.get(), 4);
        if (notNull) column.text += " NOT NULL";
        if (hasDefault) column.text += " DEFAULT " + text(3);
        column.addable = keyPosition == 0 && (!notNull || hasDefault);
        if (keyPosition) column.text += " (key column " + std::to_string(keyPosition) + ")";
        columns.push_back(column);
    }
    return columns;
}

std::vector<std::string> namesOf(sqlite3* db, const char* sql) {
    std::vector<std::string> names;
    Statement stmt = prepared(db, sql);
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    return names;
}

std::vector<std::string> tablesOf(sqlite3* db) {
    return namesOf(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name");
}

std::vector<std::string> viewsOf(sqlite3* db) {
    return namesOf(db, "SELECT name FROM sqlite_schema WHERE type = 'view' ORDER BY name");
}

// The first difference between a table of the file and the same table of the
// DDL, or "". A file that lacks only addable columns at the table's end gets
// the statements that add them instead: that is how a later schema adds a column.
std::string difference(const std::string& table, const std::vector<Column>& found,
                       const std::vector<Column>& declared, std::vector<std::string>& additions) {
    for (size_t i = 0; i < found.size() || i < declared.size(); ++i) {
        if (i < found.size() && i < declared.size() && found[i].text == declared[i].text) continue;
        if (i >= found.size() && declared[i].addable) {
            // Quoted: a declared name may be a keyword of the SQL dialect.
            additions.push_back("ALTER TABLE \"" + table + "\" ADD COLUMN \"" + declared[i].name + "\"" +
                                declared[i].text.substr(declared[i].name.size()));
            continue;
        }
        std::string text = "table " + table + " differs from its declaration at column " + std::to_string(i + 1) + ": ";
        if (i >= found.size()) return text + "the catalogue lacks " + declared[i].text;
        if (i >= declared.size()) return text + "the catalogue has " + found[i].text + ", which is not declared";
        return text + "the catalogue has " + found[i].text + ", the declaration " + declared[i].text;
    }
    return "";
}

// Every table of the DDL that the file already has must have its columns as
// declared, but for the columns that additions will add at its end. The
// views the DDL declares are dropped: they hold no rows, and the DDL makes
// them again as declared, where CREATE VIEW IF NOT EXISTS would keep the view
// an earlier schema made.
int checkExistingTables(sqlite3* db, const std::string& ddl, std::vector<std::string>& additions,
                        std::string& error) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    Database declared(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) {
        error = sqlite3_errstr(rc);
        return resultCode(rc);
    }
    if (int code = execText(declared.get(), ddl, error)) {
        error = "the declared schema does not run: " + error;
        return code;
    }
    for (const std::string& table : tablesOf(declared.get())) {
        std::vector<Column> found = columnsOf(db, "main", table);
        if (found.empty()) continue;  // a table the file does not have yet
        error = difference(table, found, columnsOf(declared.get(), "main", table), additions);
        if (!error.empty()) return DB_NO_CATALOG;
    }
    const std::vector<std::string> kept = viewsOf(db);
    for (const std::string& view : viewsOf(declared.get()))
        if (std::find(kept.begin(), kept.end(), view) != kept.end())
            additions.push_back("DROP VIEW \"" + view + "\"");
    return DB_OK;
}

std::string fileOf(sqlite3* db) {
    const char* name = sqlite3_db_filename(db, "main");
    return name ? name : "";
}

// Under the write lock: refuses a newer or differing file, else adds what it lacks.
int upgrade(sqlite3* db, const std::string& ddl, int version, long long wanted, std::string& error) {
    Recorded recorded;
    if (int code = readRecorded(db, recorded, error)) return code;
    if (recorded.version == version && recorded.fingerprint == wanted) return DB_OK;
    if (recorded.version > version) {
        error = "the catalogue " + fileOf(db) + " has schema version " + std::to_string(recorded.version) +
                "; this build knows versions up to " + std::to_string(version);
        return DB_NO_CATALOG;
    }
    std::vector<std::string> additions;
    if (int code = checkExistingTables(db, ddl, additions, error)) {
        error = "the catalogue " + fileOf(db) + " cannot be used: " + error;
        return code;
    }
    for (const std::string& addition : additions)
        if (int code = execText(db, addition, error)) return code;
    if (int code = execText(db, ddl, error)) return code;
    if (int code = execText(db, std::string(kVersionTable) + "; DELETE FROM zkSchemaVersion", error)) return code;
    Statement record = prepared(db, "INSERT INTO zkSchemaVersion (version, fingerprint) VALUES (?, ?)");
    if (!record) {
        error = sqlite3_errmsg(db);
        return resultCode(sqlite3_errcode(db));
    }
    sqlite3_bind_int(record.get(), 1, version);
    sqlite3_bind_int64(record.get(), 2, wanted);
    int rc = sqlite3_step(record.get());
    if (rc == SQLITE_DONE) return DB_OK;
    error = sqlite3_errmsg(db);
    return resultCode(rc);
}

}  // namespace

// The first connection of any process that finds another version or DDL takes
// the write lock, looks again and brings the file up to date.
int ensureSchema(sqlite3* db, const std::string& ddl, int version, std::string& error) {
    if (ddl.empty()) return DB_OK;
    const long long wanted = fingerprint(ddl);
    Recorded recorded;
    if (int code = readRecorded(db, recorded, error)) return code;
    if (recorded.version == version && recorded.fingerprint == wanted) return DB_OK;
    if (int code = execText(db, "BEGIN IMMEDIATE", error)) return code;
    int code = upgrade(db, ddl, version, wanted, error);
    std::string ignored;
    if (code == DB_OK) code = execText(db, "COMMIT", error);
    if (code != DB_OK) execText(db, "ROLLBACK", ignored);
    return code;
}

}  // namespace zk::db
