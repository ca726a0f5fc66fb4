// Catalogue throughput: 100,000 aging-rule rows inserted in transactions of
// 100, then 100,000 point reads by key, once through the family and DBtable
// and once through hand-written prepared statements of the SQLite C API, each
// on a fresh catalogue file. The two paths take turns for three rounds and
// the best rate of each counts, so that a busy machine disturbs both alike.
// Prints both rates and their ratio.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBCatalog.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"

namespace {

// Used for both the inserts and the reads, so the keys are 0 to 99,999.
constexpr int kRows = 100000;
// Must divide kRows: the inner loops run to first + kBatch without looking at kRows. Here 100,000
// / 100 gives 1,000 transactions.
constexpr int kBatch = 100;
constexpr int kRounds = 3;

struct Rates {
    double inserts;  // rows per second
    double reads;
};

// An elapsed time of 0 gives a rate of 0 instead of a division by zero. 100,000 rows in 2,000,000
// microseconds give 50,000 per second; the factor 1e6 makes the product a double, so it cannot
// overflow an int.
double perSecond(int count, uint64_t micros) { return micros ? count * 1e6 / double(micros) : 0; }

// Does not return: std::exit ends the process without unwinding the stack, so callers need no
// error path of their own.
void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "catalog_bench: %s: %s\n", what, detail);
    std::exit(1);
}

// Points the settings at the new pair of files before creating them, so that the library and the
// caller work on the same catalogue. The names repeat in each round, so from the second round on
// createCatalog gets paths that were used before.
zk::db::CatalogPaths freshCatalog(const std::string& folder, const char* name) {
    zk::db::CatalogPaths paths{folder + "/" + name + ".db", folder + "/" + name + "-history.db"};
    zk::settings::set("Database", "CATALOG_PATH", paths.main);
    zk::settings::set("Database", "HISTORY_PATH", paths.history);
    std::string error;
    if (zk::db::createCatalog(paths, &error) != 0) fail("cannot create a catalogue", error.c_str());
    return paths;
}

Rates familyPath(const std::string& folder) {
    freshCatalog(folder, "family");
    Rates rates{};
    // The clock starts after the catalogue is made. Starting and committing the transactions is
    // inside the measured time, as on the raw path.
    uint64_t start = zk::seams::monotonicMicros();
    for (int first = 0; first < kRows; first += kBatch) {
        DBtran tran(false);
        if (int rc = tran.startTran()) fail("start", tran.getErrorStr(rc));
        ArchAgingRule rule(&tran);
        ArchAgingRule_t rec;
        for (int id = first; id < first + kBatch; ++id) {
            rec.copyId = id;
            // Gives 0 to 364: id 364 stores 364, id 365 stores 0 again. The raw path stores the
            // same values.
            rec.retentionDays = id % 365;
            rec.fullCycles = 2;
            rule.setValues(&rec);
            if (int rc = rule.rowInsert(true)) fail("insert", rule.getErrorStr(rc));
        }
        if (int rc = tran.commitTran(false)) fail("commit", tran.getErrorStr(rc));
    }
    rates.inserts = perSecond(kRows, zk::seams::monotonicMicros() - start);

    ArchAgingRule rule(nullptr);
    rule.setIsolationType(4);
    long long sum = 0;
    start = zk::seams::monotonicMicros();
    for (int i = 0; i < kRows; ++i) {
        // 7919 shares no factor with 100,000, so the loop reads each key exactly once in a
        // scattered order: 0, 7919, 15838 and so on. The largest product, 99,999 * 7919 =
        // 791,892,081, still fits an int.
        rule.setWhere("copyId = %d", (i * 7919) % kRows);
        if (int rc = getOneRow(&rule, false, -1, 0)) fail("read", rule.getErrorStr(rc));
        sum += rule.getDataPtr()->retentionDays;
    }
    rates.reads = perSecond(kRows, zk::seams::monotonicMicros() - start);
    // Using the values read guards against reads that deliver nothing: a full pass adds up to
    // 18,198,225, so 0 means that no data arrived.
    if (sum == 0) fail("read", "no data");
    return rates;
}

// Takes the expected code because success differs by call: SQLITE_OK for exec and prepare,
// SQLITE_DONE for an insert, SQLITE_ROW for a read.
void check(sqlite3* db, int rc, int expected, const char* what) {
    if (rc != expected) fail(what, sqlite3_errmsg(db));
}

Rates rawPath(const std::string& folder) {
    zk::db::CatalogPaths paths = freshCatalog(folder, "raw");
    zk::db::closeIdleConnections();
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(paths.main.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK, "open");
    check(db, sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr),
          SQLITE_OK, "pragma");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    // Both statements are prepared once, before the clock starts, so the raw rates hold no parsing
    // or planning.
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles, flags, weekStart, "
                             "monthStart, yearStart, archiverRetDays, retentionJobs, minutesSinceDayStarts) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          SQLITE_OK, "prepare insert");
    check(db,
          sqlite3_prepare_v2(db,
                             "SELECT copyId, retentionDays, fullCycles, flags, weekStart, monthStart, yearStart, "
                             "archiverRetDays, retentionJobs, minutesSinceDayStarts FROM archAgingRule "
                             "WHERE copyId = ?",
                             -1, &select, nullptr),
          SQLITE_OK, "prepare select");
    Rates rates{};
    uint64_t start = zk::seams::monotonicMicros();
    for (int first = 0; first < kRows; first += kBatch) {
        check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK, "begin");
        for (int id = first; id < first + kBatch; ++id) {
            int values[10] = {id, id % 365, 2, 0, 0, 0, 0, 0, 0, 0};
            for (int c = 0; c < 10; ++c) sqlite3_bind_int(insert, c + 1, values[c]);
            check(db, sqlite3_step(insert), SQLITE_DONE, "insert");
            // SQLite refuses new bindings on a stepped statement until it is reset, so without
            // this the next id could not be bound.
            sqlite3_reset(insert);
        }
        check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "commit");
    }
    rates.inserts = perSecond(kRows, zk::seams::monotonicMicros() - start);

    long long sum = 0;
    int record[10];
    start = zk::seams::monotonicMicros();
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(select, 1, (i * 7919) % kRows);
        check(db, sqlite3_step(select), SQLITE_ROW, "read");
        // Copies all ten columns, though the sum needs one, so that the raw read also fills a
        // whole record.
        for (int c = 0; c < 10; ++c) record[c] = sqlite3_column_int(select, c);
        sum += record[1];
        sqlite3_reset(select);
    }
    rates.reads = perSecond(kRows, zk::seams::monotonicMicros() - start);
    if (sum == 0) fail("read", "no data");
    // Statements go before the connection: sqlite3_close refuses to close while one is still open.
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rates;
}

}  // namespace

int main() {
    char folderTemplate[] = "/tmp/archmgr-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) fail("mkdtemp", "cannot make a folder");
    std::string folder = folderTemplate;
    Rates family{}, raw{};
    for (int round = 0; round < kRounds; ++round) {
        Rates f = familyPath(folder);
        Rates r = rawPath(folder);
        // Each figure keeps its own best, so inserts and reads may come from different rounds: 90
        // and 200, then 100 and 180, give 100 and 200.
        family = {std::max(family.inserts, f.inserts), std::max(family.reads, f.reads)};
        raw = {std::max(raw.inserts, r.inserts), std::max(raw.reads, r.reads)};
    }
    zk::db::closeIdleConnections();
    std::filesystem::remove_all(folder);

    std::printf("%-28s %14s %14s %8s\n", "", "family (/s)", "raw C API (/s)", "ratio");
    std::printf("%-28s %14.0f %14.0f %8.2f\n", "inserts (transactions of 100)", family.inserts, raw.inserts,
                raw.inserts / family.inserts);
    std::printf("%-28s %14.0f %14.0f %8.2f\n", "point reads by key", family.reads, raw.reads, raw.reads / family.reads);
    std::printf("ratio = raw rate / family rate (1.00 = as fast as the C API)\n");
    return 0;
}
