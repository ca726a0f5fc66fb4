#pragma once
// The hand-written side of a benchmark: one SQLite connection with prepared
// statements kept for its life, driven through the C API alone. A failure
// ends the benchmark with its reason.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

class RawStatements {
public:
    // Opens the catalogue file and runs the pragmas; failures are printed
    // under the program's name.
    RawStatements(const char* program, const std::string& path, const char* pragmas) : m_program(program) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open", path);
        sqlite3_busy_timeout(m_db, 30000);
        exec(pragmas);
    }
    ~RawStatements() {
        for (sqlite3_stmt* stmt : m_statements) sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    RawStatements(const RawStatements&) = delete;
    RawStatements& operator=(const RawStatements&) = delete;

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) fail(sql, message ? message : "");
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(sql, sqlite3_errmsg(m_db));
        m_statements.push_back(stmt);
        return stmt;
    }
    static void bind(sqlite3_stmt* stmt, std::initializer_list<long long> values) {
        int column = 1;
        for (long long value : values) sqlite3_bind_int64(stmt, column++, value);
    }
    // Steps to the end (or to the first row when wantRow) and resets.
    void run(sqlite3_stmt* stmt, bool wantRow = false) {
        const int rc = sqlite3_step(stmt);
        if (rc != (wantRow ? SQLITE_ROW : SQLITE_DONE)) fail(sqlite3_sql(stmt), sqlite3_errmsg(m_db));
        if (!wantRow) sqlite3_reset(stmt);
    }
    sqlite3* db() const { return m_db; }

    [[noreturn]] void fail(const std::string& what, const std::string& detail) const {
        std::fprintf(stderr, "%s: %s: %s\n", m_program, what.c_str(), detail.c_str());
        std::exit(1);
    }

private:
    const char* m_program;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

}  // namespace bench
