#pragma once
// A fresh catalogue per test: a temporary folder with the catalogue and history
// files made from the generated and hand-written DDL (copies of the ones the
// process made first), named in the settings for as long as the object lives. Use the fixture CatalogTest, or a
// TestCatalog member in a fixture of your own; put rows in with exec().
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBSqlFunctions.h"
#include "platform/db/DBtable.h"
#include "platform/settings/Settings.h"

namespace zk::test {

// Running the whole schema's DDL takes longer than most tests do under the
// sanitizers, and the schema is fixed when the program starts: a process makes
// the files once and each test gets copies.
class CatalogTemplate {
public:
    static void copyTo(const zk::db::CatalogPaths& paths) {
        static const CatalogTemplate made;
        for (const char* suffix : {"", "-wal"}) {
            copy(made.m_paths.main + suffix, paths.main + suffix);
            copy(made.m_paths.history + suffix, paths.history + suffix);
        }
    }

private:
    CatalogTemplate() {
        char folder[] = "/tmp/archmgr-template-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("cannot make a temporary catalogue folder");
        m_folder = folder;
        m_owner = getpid();
        m_paths.main = m_folder + "/catalog.db";
        m_paths.history = m_folder + "/history.db";
        std::string error;
        if (zk::db::createCatalog(m_paths, &error) != 0)
            throw std::runtime_error("cannot create the test catalogue: " + error);
    }

    ~CatalogTemplate() {
        std::error_code ignored;
        if (m_owner == getpid()) std::filesystem::remove_all(m_folder, ignored);  // not a forked child's
    }

    // A file that is missing is left missing (the write-ahead log is gone once its last connection closed).
    static void copy(const std::string& from, const std::string& to) {
        if (!std::filesystem::exists(from)) return;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    }

    std::string m_folder;
    pid_t m_owner = 0;
    zk::db::CatalogPaths m_paths;
};

class TestCatalog {
public:
    TestCatalog() {
        char folder[] = "/tmp/archmgr-catalog-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("cannot make a temporary catalogue folder");
        m_folder = folder;
        m_paths.main = m_folder + "/catalog.db";
        m_paths.history = m_folder + "/history.db";
        zk::settings::set("Database", "CATALOG_PATH", m_paths.main);
        zk::settings::set("Database", "HISTORY_PATH", m_paths.history);
        DBtable::b_newDBBase = true;
        zk::db::closeIdleConnections();
        CatalogTemplate::copyTo(m_paths);
    }

    ~TestCatalog() {
        if (m_db && m_dbOwner == getpid()) sqlite3_close(m_db);
        zk::db::faults::clearAll();
        zk::db::closeIdleConnections();
        zk::settings::erase("Database", "CATALOG_PATH");
        zk::settings::erase("Database", "HISTORY_PATH");
        DBtable::b_newDBBase = true;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    TestCatalog(const TestCatalog&) = delete;
    TestCatalog& operator=(const TestCatalog&) = delete;

    const zk::db::CatalogPaths& paths() const { return m_paths; }
    const std::string& folder() const { return m_folder; }

    // Runs SQL straight on the catalogue file (history attached): SQLite's result code.
    int exec(const std::string& sql) const { return sqlite3_exec(connection(), sql.c_str(), nullptr, nullptr, nullptr); }

    // The first column of the first row of a query, as a 64-bit number (-1 without a row).
    long long scalar(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(connection(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

    // The first column of the first row of a query as text ("" without a row or for null).
    std::string text(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(connection(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return value;
    }

    // A connection of the test's own to the catalogue file (history attached); the caller closes it.
    sqlite3* open() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(m_paths.main.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 30000);
        zk::db::registerSqlFunctions(db);
        std::string attach = "ATTACH DATABASE '" + m_paths.history + "' AS history";
        sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
        return db;
    }

private:
    // The connection that exec, scalar and text share: opening one reads the
    // whole schema, which a test would otherwise pay for at every row it puts
    // in. It holds no transaction between calls. A forked child opens its own
    // and leaves its parent's alone, as SQLite asks; a test that replaced the
    // catalogue files gets a connection to the new ones.
    sqlite3* connection() const {
        const std::pair<ino_t, ino_t> files{inode(m_paths.main), inode(m_paths.history)};
        if (!m_db || m_dbOwner != getpid() || m_dbFiles != files) {
            if (m_db && m_dbOwner == getpid()) sqlite3_close(m_db);
            m_db = open();
            m_dbOwner = getpid();
            m_dbFiles = files;
        }
        return m_db;
    }

    static ino_t inode(const std::string& path) {
        struct stat file {};
        return stat(path.c_str(), &file) == 0 ? file.st_ino : 0;
    }

    std::string m_folder;
    zk::db::CatalogPaths m_paths;
    mutable sqlite3* m_db = nullptr;
    mutable pid_t m_dbOwner = 0;
    mutable std::pair<ino_t, ino_t> m_dbFiles{0, 0};
};

class CatalogTest : public ::testing::Test {
public:
    // Rows put in straight, and values read back, by SQL (public: case
    // tables' set-up steps call them on the fixture).
    void sql(const std::string& text) { ASSERT_EQ(catalog.exec(text), 0) << text; }
    long long number(const std::string& query) { return catalog.scalar(query); }
    long long count(const std::string& tableAndWhere) { return number("SELECT COUNT(*) FROM " + tableAndWhere); }

protected:
    TestCatalog catalog;
};

}  // namespace zk::test
