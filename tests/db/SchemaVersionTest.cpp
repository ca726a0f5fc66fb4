// What a catalogue file made by another build meets when it opens: an older one
// gets what this schema added, a newer one or one whose tables differ is refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/DBConnection.h"
#include "platform/db/DBResult.h"
#include "tests/support/TestCatalog.h"

using namespace zk::db;

namespace {

class SchemaVersion : public zk::test::CatalogTest {
protected:
    // Opens the catalogue through the layer: 0 or the code, the text in error.
    int open(std::string& error) {
        closeIdleConnections();
        int code = DB_OK;
        ConnectionLease lease = acquireConnection(code, error);
        return lease ? DB_OK : code;
    }

    // The names of the tables and indexes of the catalogue file, one a line.
    std::string objects() {
        std::string names;
        sqlite3* db = nullptr;
        sqlite3_open_v2(catalog.paths().main.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite%' ORDER BY name", -1,
                           &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "\n";
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return names;
    }

    // Replaces the catalogue file by one made from sql.
    void remake(const std::string& sql) {
        closeIdleConnections();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(catalog.paths().main + suffix);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalog.paths().main.c_str(), &db), SQLITE_OK);
        const std::string inOneTransaction = "BEGIN; " + sql + "; COMMIT";
        EXPECT_EQ(sqlite3_exec(db, inOneTransaction.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

std::string fixture(const char* name) {
    std::ifstream in(std::filesystem::path(ARCHMGR_DB_FIXTURES) / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SchemaVersion, CatalogueOfTheFirstVersionGetsWhatWasAddedSince) {
    const std::string current = objects();
    const long long version = catalog.scalar("SELECT version FROM zkSchemaVersion");
    remake(fixture("catalog-v1.sql") +
           "; PRAGMA user_version = 1234567; INSERT INTO archAgingRule (copyId) VALUES (5)");
    ASSERT_NE(objects(), current);
    ASSERT_EQ(catalog.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'archFile_name'"), 0);

    std::string error;
    ASSERT_EQ(open(error), DB_OK) << error;
    EXPECT_EQ(objects(), current);  // the new indexes, and every table and index that was there
    EXPECT_EQ(catalog.scalar("SELECT copyId FROM archAgingRule"), 5);
    EXPECT_EQ(catalog.scalar("SELECT version FROM zkSchemaVersion"), version);
    EXPECT_GT(version, 1);
}

TEST_F(SchemaVersion, CatalogueOfANewerVersionIsRefused) {
    ASSERT_EQ(catalog.exec("UPDATE zkSchemaVersion SET version = version + 1"), SQLITE_OK);
    const long long newer = catalog.scalar("SELECT version FROM zkSchemaVersion");
    std::string error;
    EXPECT_EQ(open(error), DB_NO_CATALOG);
    EXPECT_NE(error.find("has schema version " + std::to_string(newer)), std::string::npos) << error;
    EXPECT_NE(error.find("up to " + std::to_string(newer - 1)), std::string::npos) << error;
}

// A file of an earlier version whose existing tables differ from the declared
// ones is refused, naming the difference, and left as it was.
TEST_F(SchemaVersion, CatalogueWhoseTablesDifferIsRefusedAndLeftAlone) {
    const struct {
        const char* change;
        const char* named;
    } cases[] = {
        {"ALTER TABLE archAgingRule ADD COLUMN extra INTEGER",
         "table archAgingRule differs from its declaration at column 12: the catalogue has extra INTEGER, which"},
        {"ALTER TABLE archStream DROP COLUMN lastUsedTime",
         "table archStream differs from its declaration at column 6: the catalogue has physicalDataSizeInGB INTEGER"},
        {"DROP TABLE NBCounter; CREATE TABLE NBCounter (name TEXT, value TEXT)",
         "table NBCounter differs from its declaration at column 1: the catalogue has name TEXT, the declaration"},
        // Of several differing tables the first by name is named, whatever order the file keeps them in.
        {"ALTER TABLE archAgingRule ADD COLUMN extra INTEGER; DROP TABLE NBCounter; CREATE TABLE NBCounter (x TEXT)",
         "table NBCounter differs from its declaration at column 1: the catalogue has x TEXT"},
    };
    for (const auto& c : cases) {
        zk::test::TestCatalog fresh;
        closeIdleConnections();
        ASSERT_EQ(fresh.exec(std::string(c.change) + "; DROP INDEX archFile_name; DELETE FROM zkSchemaVersion"),
                  SQLITE_OK)
            << c.change;
        int code = DB_OK;
        std::string error;
        ConnectionLease lease = acquireConnection(code, error);
        EXPECT_FALSE(lease) << c.change;
        EXPECT_EQ(code, DB_NO_CATALOG) << c.change;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(fresh.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'archFile_name'"), 0) << c.change;
    }
}

// Only the table the layer writes records a version: a file whose zkSchemaVersion
// is a view, even one that reports this very schema, is refused and left alone.
TEST_F(SchemaVersion, CatalogueWhoseVersionIsNotATableIsRefused) {
    ASSERT_EQ(catalog.exec("CREATE TABLE recorded AS SELECT version, fingerprint FROM zkSchemaVersion; "
                           "DROP TABLE zkSchemaVersion; "
                           "CREATE VIEW zkSchemaVersion AS SELECT version, fingerprint FROM recorded"),
              SQLITE_OK);
    std::string error;
    EXPECT_NE(open(error), DB_OK);
    EXPECT_NE(error.find("zkSchemaVersion"), std::string::npos) << error;
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'zkSchemaVersion' AND type = 'view'"), 1);
}

// A version table that cannot be read or written refuses the file with
// SQLite's own reason, and an upgrade begun on it is undone.
TEST_F(SchemaVersion, CatalogueWhoseVersionCannotBeReadOrRecordedIsRefusedAndLeftAlone) {
    const struct {
        const char* change;
        int code;
        const char* error;
    } cases[] = {
        {"DROP TABLE zkSchemaVersion; CREATE TABLE zkSchemaVersion (version INTEGER)", DB_SQLITE_BASE + SQLITE_ERROR,
         "no such column: fingerprint"},
        {"DELETE FROM zkSchemaVersion; CREATE TRIGGER keepVersion BEFORE INSERT ON zkSchemaVersion "
         "BEGIN SELECT RAISE(ABORT, 'the version is kept'); END",
         DB_SQLITE_BASE + SQLITE_CONSTRAINT, "the version is kept"},
    };
    for (const auto& c : cases) {
        zk::test::TestCatalog fresh;
        closeIdleConnections();
        ASSERT_EQ(fresh.exec(std::string(c.change) + "; DROP INDEX archFile_name"), SQLITE_OK) << c.change;
        int code = DB_OK;
        std::string error;
        EXPECT_FALSE(acquireConnection(code, error)) << c.change;
        EXPECT_EQ(code, c.code) << c.change;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fresh.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'archFile_name'"), 0) << c.change;
    }
}

// A view holds no rows: a file of an earlier schema gets the view as this one
// declares it, not the one it kept.
TEST_F(SchemaVersion, CatalogueOfAnEarlierSchemaGetsTheDeclaredViews) {
    const std::string viewText = "SELECT sql FROM sqlite_schema WHERE name = 'MMS2getMountPathNameGUIView'";
    const std::string declared = catalog.text(viewText);
    ASSERT_FALSE(declared.empty());
    ASSERT_EQ(catalog.exec("DROP VIEW MMS2getMountPathNameGUIView; "
                           "CREATE VIEW MMS2getMountPathNameGUIView AS SELECT 1 AS earlier; "
                           "DELETE FROM zkSchemaVersion"),
              SQLITE_OK);
    std::string error;
    ASSERT_EQ(open(error), DB_OK) << error;
    EXPECT_EQ(catalog.text(viewText), declared);
}

// A later schema adds columns at a table's end: a file without them gets them,
// with their defaults, and keeps its rows. One whose missing column cannot be
// added (a key column) is refused.
TEST_F(SchemaVersion, CatalogueLackingColumnsAtATablesEndGetsThem) {
    ASSERT_EQ(catalog.exec("INSERT INTO archStream (archGroupCopyId, stream, isActive) VALUES (3, 1, 1); "
                           "ALTER TABLE archStream DROP COLUMN physicalDataSizeInGB; "
                           "ALTER TABLE archStream DROP COLUMN flags; DELETE FROM zkSchemaVersion"),
              SQLITE_OK);
    std::string error;
    ASSERT_EQ(open(error), DB_OK) << error;
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archStream WHERE archGroupCopyId = 3 AND isActive = 1 AND "
                             "physicalDataSizeInGB = 0 AND flags = 0"),
              1);

    remake("CREATE TABLE NBCounter (id INTEGER DEFAULT 0)");
    EXPECT_EQ(open(error), DB_NO_CATALOG);
    EXPECT_NE(error.find("the catalogue lacks name VARCHAR(18) DEFAULT '' (key column 1)"), std::string::npos) << error;
}

}  // namespace

namespace {

// The job data statistics were hand-written DDL before their family described
// them: a catalogue made then opens, keeps its rows and gets the new indexes.
TEST_F(SchemaVersion, CatalogueWithTheHandWrittenJobDataStatisticsOpens) {
    ASSERT_EQ(catalog.exec(
                  "DROP TABLE JMJobDataStats; CREATE TABLE JMJobDataStats (jobId INTEGER DEFAULT 0, archGrpId INTEGER "
                  "DEFAULT 0, archGrpCopyId INTEGER DEFAULT 0, dataType INTEGER DEFAULT 0, opType INTEGER DEFAULT 0, "
                  "auxCopyJobId INTEGER DEFAULT 0, status INTEGER DEFAULT 0, disabled INTEGER DEFAULT 0, appId "
                  "INTEGER DEFAULT 0, quadrelId INTEGER DEFAULT 0, archCheckEndTime BIGINT DEFAULT 0, "
                  "archCheckStatus INTEGER DEFAULT 0, retentionFlags INTEGER DEFAULT 0, manualRetentionEndTime "
                  "BIGINT DEFAULT 0, copiedTime BIGINT DEFAULT 0, agedTime BIGINT DEFAULT 0, mediaDeletedTime BIGINT "
                  "DEFAULT 0, modifiedTime BIGINT DEFAULT 0, sizeOnMedia BIGINT DEFAULT 0, agedBy BIGINT DEFAULT 0, "
                  "flags INTEGER DEFAULT 0, jobSelectionTime BIGINT DEFAULT 0, auxCopyStatus INTEGER DEFAULT 0, "
                  "unCompSize BIGINT DEFAULT 0, PRIMARY KEY (jobId, archGrpCopyId, dataType, quadrelId)); "
                  "CREATE INDEX JMJobDataStats_copy ON JMJobDataStats (archGrpCopyId, jobId); "
                  "INSERT INTO JMJobDataStats (jobId, archGrpCopyId, status) VALUES (11, 7, 100); "
                  "DELETE FROM zkSchemaVersion"),
              SQLITE_OK);
    std::string error;
    ASSERT_EQ(open(error), DB_OK) << error;
    EXPECT_EQ(catalog.scalar("SELECT status FROM JMJobDataStats WHERE jobId = 11 AND archGrpCopyId = 7"), 100);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'JMJobDataStats_auxCopyJobId'"), 1);
}

}  // namespace
