// Every statement of the catalogue's cursors and procedure bodies reads the
// tables that grow with backups through an index: a plan that scans one of them
// whole is a fault, unless it is listed below with the reason it is deliberate.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Db/CatalogFamilies.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/support/CursorText.h"
#include "tests/support/TestCatalog.h"

namespace {

// The tables that grow with backups: archive files, their copies, their shared
// keys, chunks, chunk mappings, jobs, volumes and media.
const std::set<std::string> kGrowing = {"archFile", "archFileCopy", "archFileSIDBKeys", "ArchEncKeys", "archChunk",
                                        "archChunkMapping", "JMJobInfo", "JMBkpJobInfo", "JMBkpStats",
                                        "ArchChunkToReplicate",
                                        "archMediaRefreshVolume", "archCopyActiveMedia", "MMMediaCondition",
                                        "archChunkToVerify2",
                                        "archChunkToRecoverDDB",
                                        "JMAdminJobInfoTable", "JMJobDataStats", "JMJobStats", "JMJobInfoHistory",
                                        "MMVolume", "MMMedia", "archFileSiloVolume", "archFileSubStoreInfo",
                                        "JMJobSnapshotStats", "JMJobSnapDeferredCatalogStats", "JMPreparedJob",
                                        "archFLAIndexingInfo", "archFLAIndexingRestart", "TM_JobXMLOptions",
                                        "archCheckHistory", "archMiningPickedJobs"};

// A deliberate scan: the object, the table, a text that only the scanning statement has.
struct AllowedScan {
    const char* object;
    const char* table;
    const char* statementText;
};

const AllowedScan kAllowed[] = {
    // A name pattern can match anywhere in a name: listing the archive files of
    // a pattern reads every name, and every copy of the files it walks.
    {"archFileByName", "archFile", "LIKE ?"},
    {"archFileByName", "archFileCopy", "LIKE ?"},
    // The key clean-up walks the partial index of the jobs it has not processed
    // yet, which holds only those, not the whole history.
    {"JMGetFinishedJobList", "JMJobInfoHistory", "(flags & 1) = 0"},
    // A new archive file's id follows the largest: the walk from the key
    // index's last entry stops at its first row.
    {"archFileCreate", "archFile", "ORDER BY id DESC LIMIT 1"},
};

bool allowed(const std::string& object, const std::string& table, const std::string& sql) {
    for (const AllowedScan& scan : kAllowed)
        if (object == scan.object && table == scan.table && sql.find(scan.statementText) != std::string::npos)
            return true;
    return false;
}

struct Statement {
    std::string object;
    std::string sql;
};

std::vector<Statement> catalogueStatements() {
    std::vector<Statement> statements;
    for (const ZKDBFamilyDesc* family : zkfam::catalogFamilies())
        if (family->sql) statements.push_back({family->object, zk::test::withParameters(family->sql)});
    for (const std::string& object : zk::db::registeredProcedures())
        for (const std::string& sql : zk::db::procedureStatements(object)) statements.push_back({object, sql});
    return statements;
}

// The table of each b-tree (a table's or an index's), by database number and root page.
std::map<std::pair<int, int>, std::string> tablesByRoot(sqlite3* db) {
    std::map<std::pair<int, int>, std::string> tables;
    for (auto [number, name] : {std::pair{0, "main"}, std::pair{2, "history"}}) {
        sqlite3_stmt* stmt = nullptr;
        std::string sql = std::string("SELECT rootpage, tbl_name FROM ") + name + ".sqlite_schema WHERE rootpage > 0";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            tables[{number, sqlite3_column_int(stmt, 0)}] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        sqlite3_finalize(stmt);
    }
    return tables;
}

// The growing tables that sql reads whole: the program opens a b-tree of the table
// (the table itself or one of its indexes) and walks it from one end (Rewind, Last).
// The program says which table a cursor reads even where the plan's text names an alias.
std::set<std::string> scannedTables(sqlite3* db, const std::string& sql, std::string& error) {
    const std::map<std::pair<int, int>, std::string> roots = tablesByRoot(db);
    std::set<std::string> scanned;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN " + sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return scanned;
    }
    std::map<int, std::string> cursors;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string opcode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const int p1 = sqlite3_column_int(stmt, 2), p2 = sqlite3_column_int(stmt, 3), p3 = sqlite3_column_int(stmt, 4);
        if (opcode == "OpenRead" || opcode == "OpenWrite") {
            auto it = roots.find({p3, p2});
            cursors[p1] = it == roots.end() ? "" : it->second;
        } else if ((opcode == "Rewind" || opcode == "Last") && kGrowing.count(cursors[p1])) {
            scanned.insert(cursors[p1]);
        }
    }
    sqlite3_finalize(stmt);
    return scanned;
}

class QueryPlan : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Bodies that gather rows in temporary tables make them first; the
        // statements that read them plan against them.
        for (const std::string& object : zk::db::registeredProcedures())
            for (const std::string& sql : zk::db::procedureStatements(object))
                if (sql.rfind("CREATE TEMP TABLE", 0) == 0) {
                    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
                }
    }
    void TearDown() override { sqlite3_close(db); }

    sqlite3* db = catalog.open();
};

// The check itself: what it takes for a scan and what for a search.
TEST_F(QueryPlan, TellsScansFromSearches) {
    const struct {
        const char* sql;
        std::set<std::string> scanned;
    } cases[] = {
        {"SELECT id FROM archFile WHERE flags = ?", {"archFile"}},
        {"SELECT AF.id FROM archFile AF WHERE AF.backupLevel = 2", {"archFile"}},  // an alias
        {"SELECT id FROM archFile WHERE name = ?", {}},
        {"SELECT id FROM archFile WHERE id = ? AND quadrelId = ?", {}},
        {"SELECT id FROM archChunk WHERE volumeId = ?", {}},
        {"SELECT archChunkId FROM archChunkMapping WHERE archFileId = ? AND quadrelId = ?", {}},
        {"SELECT archChunkId FROM archChunkMapping WHERE unCompSize = ?", {"archChunkMapping"}},
        {"SELECT (SELECT max(cTime) FROM archFile F WHERE F.backupLevel = G.id) FROM archGroup G", {"archFile"}},
        {"SELECT count(*) FROM archGroup", {}},  // a table that does not grow with backups
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(scannedTables(db, c.sql, error), c.scanned) << c.sql;
        EXPECT_EQ(error, "") << c.sql;
    }
}

TEST_F(QueryPlan, NoStatementScansATableThatGrowsWithBackups) {
    const std::vector<Statement> statements = catalogueStatements();
    EXPECT_GT(statements.size(), 20u);
    for (const Statement& s : statements) {
        std::string error;
        for (const std::string& table : scannedTables(db, s.sql, error))
            EXPECT_TRUE(allowed(s.object, table, s.sql)) << s.object << " scans " << table << " whole:\n" << s.sql;
        EXPECT_EQ(error, "") << s.object << ": " << s.sql;
    }
}

}  // namespace
