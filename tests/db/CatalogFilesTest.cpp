#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Db/Tbl/archAgingRule.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBtran.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Even with an empty umask the catalogue's folder is 0700 and its files (the
// write-ahead log and shared memory of an open transaction included) 0600.
TEST(CatalogFiles, TheCatalogueAndItsCompanionsAreTheServersAlone) {
    char made[] = "/tmp/archmgr-files-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string root = made;
    const std::string data = root + "/data";
    zk::db::CatalogPaths paths{data + "/catalog.db", data + "/history.db"};
    zk::settings::set("Database", "CATALOG_PATH", paths.main);
    zk::settings::set("Database", "HISTORY_PATH", paths.history);
    const mode_t umaskBefore = ::umask(0);
    ASSERT_EQ(zk::db::createCatalog(paths), 0);
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        ArchAgingRule rule(&tran);
        ArchAgingRule_t row;
        row.copyId = 1;
        rule.setValues(&row);
        ASSERT_EQ(rule.rowInsert(true), 0);
        EXPECT_EQ(modeOf(data), 0700u);
        for (const std::string& file : {paths.main, paths.main + "-wal", paths.main + "-shm", paths.history})
            EXPECT_EQ(modeOf(file), 0600u) << file;
        tran.rollbackTran();
    }
    ::umask(umaskBefore);
    zk::db::closeIdleConnections();
    zk::settings::erase("Database", "CATALOG_PATH");
    zk::settings::erase("Database", "HISTORY_PATH");
    std::filesystem::remove_all(root);
}

// The rows of one table in a database file read alone, as a copy of it
// without its write-ahead log would hold them (-1 when it cannot be read).
long long rowsInFileAlone(const std::string& file, const std::string& table) {
    const std::string copy = file + ".alone";
    std::filesystem::copy_file(file, copy);
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Three aging rules and a finished job of the history database, in one transaction.
bool writeRulesAndAJob() {
    DBtran tran;
    ArchAgingRule rule(&tran);
    JMJobInfoHistory history(&tran);
    if (tran.startTran() != 0) return false;
    for (int copy = 1; copy <= 3; ++copy) {
        ArchAgingRule_t row;
        row.copyId = copy;
        rule.setValues(&row);
        if (rule.rowInsert(true) != 0) return false;
    }
    JMJobInfoHistory_t job;
    job.jobId = 7;
    history.setValues(&job);
    return history.rowInsert(true) == 0 && tran.commitTran() == 0;
}

// A process that ends leaves its commits in the two database files alone:
// the layer closes its connections at exit, and SQLite folds each log in and
// removes it with its shared memory.
TEST(CatalogFiles, AProcessThatEndsLeavesEveryCommitInTheDatabaseFilesAlone) {
    zk::test::TestCatalog catalog;  // this process opens no connection on it
    const zk::db::CatalogPaths paths = catalog.paths();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) std::exit(writeRulesAndAJob() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (const std::string& file : {paths.main, paths.history})
        for (const char* companion : {"-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(file + companion)) << file << companion;
    EXPECT_EQ(rowsInFileAlone(paths.main, "archAgingRule"), 3);
    EXPECT_EQ(rowsInFileAlone(paths.history, "JMJobInfoHistory"), 1);
}

}  // namespace
