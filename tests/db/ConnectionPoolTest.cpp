#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBMutation.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

using namespace zk::db;

namespace {

class ConnectionPool : public zk::test::CatalogTest {
protected:
    // Long enough that a waiting session fails only when the pool never gives it a connection.
    static constexpr int kLongWaitSeconds = 3600;

    void TearDown() override {
        zk::seams::resetAll();
        zk::settings::erase("Database", "MAX_CONNECTIONS");
        zk::settings::erase("Database", "CONNECTION_IDLE_SECONDS");
        zk::settings::resetOnceValues();
    }

    static void setPool(const char* key, const char* value) {
        zk::settings::set("Database", key, value);
        zk::settings::resetOnceValues();
    }

    // Descriptors of this process open on the catalogue file: one per connection.
    int catalogueDescriptors() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            if (std::filesystem::read_symlink(entry.path(), ignored) == catalog.paths().main) ++count;
        }
        return count;
    }

    static ConnectionLease lease(int timeoutSeconds, int* codeOut = nullptr, std::string* errorOut = nullptr) {
        int code = 0;
        std::string error;
        ConnectionLease got = acquireConnection(code, error, timeoutSeconds);
        if (codeOut) *codeOut = got ? 0 : code;
        if (errorOut) *errorOut = error;
        return got;
    }

    // Asked by a thread that holds no connection: a thread that holds one is given another past the cap.
    static ConnectionLease leaseElsewhere(int timeoutSeconds, int* codeOut = nullptr, std::string* errorOut = nullptr) {
        ConnectionLease got;
        std::thread([&] { got = lease(timeoutSeconds, codeOut, errorOut); }).join();
        return got;
    }
};

TEST_F(ConnectionPool, AtTheCapARequestWaitsForAConnectionWithinItsTimeOut) {
    setPool("MAX_CONNECTIONS", "1");
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);

    int code = 0;
    std::string error;
    EXPECT_FALSE(leaseElsewhere(0, &code, &error));
    EXPECT_EQ(code, DB_BUSY);
    EXPECT_NE(error.find("no catalogue connection came free"), std::string::npos);

    Connection* first = held.get();
    std::thread giveBack([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.reset();
    });
    ConnectionLease waited = leaseElsewhere(10, &code);
    giveBack.join();
    ASSERT_TRUE(waited) << code;
    EXPECT_EQ(waited.get(), first);
    EXPECT_EQ(catalogueDescriptors(), 1);
}

TEST_F(ConnectionPool, ManySessionsShareTheCappedConnections) {
    setPool("MAX_CONNECTIONS", "2");
    // The row goes in on a connection that is closed again, so that only the
    // pool's connections hold descriptors of the catalogue file below.
    sqlite3* own = catalog.open();
    ASSERT_EQ(sqlite3_exec(own, "INSERT INTO archAgingRule (copyId, retentionDays) VALUES (1, 30)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(own);
    // The clock stands still, so no connection goes idle past its time however
    // slowly the sessions run, and a session waits for a connection as long as
    // it takes: the cap alone decides what is open.
    zk::seams::setMonotonicMicros([] { return uint64_t{1000000}; });
    constexpr int kSessions = 16;
    std::latch together(kSessions);
    std::atomic<int> failures{0};
    std::atomic<int> mostDescriptors{0};
    std::vector<std::thread> sessions;
    for (int i = 0; i < kSessions; ++i)
        sessions.emplace_back([&] {
            together.arrive_and_wait();
            for (int j = 0; j < 20; ++j) {
                ArchAgingRule rule(nullptr);
                rule.setQueryTimeout(kLongWaitSeconds);
                rule.setWhere("copyId = %d", 1);
                if (getOneRow(&rule, false, -1, 0) != 0 || rule.getDataPtr()->retentionDays != 30) ++failures;
                int now = catalogueDescriptors();
                for (int seen = mostDescriptors; now > seen && !mostDescriptors.compare_exchange_weak(seen, now);) {
                }
            }
        });
    for (auto& session : sessions) session.join();
    EXPECT_EQ(failures, 0);
    EXPECT_LE(mostDescriptors, 2);
}

// A thread that waited for a second connection while holding one would never
// get it once every thread at the cap did the same.
TEST_F(ConnectionPool, AThreadThatHoldsOneIsGivenMoreWithoutWaiting) {
    setPool("MAX_CONNECTIONS", "1");
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);
    int code = 0;
    ConnectionLease second = lease(0, &code), third = lease(0, &code);
    ASSERT_TRUE(second && third) << code;
    EXPECT_EQ(openConnections(), 3u);
    third.reset();
    second.reset();
    EXPECT_EQ(openConnections(), 2u) << "twice the cap are kept open, the rest closed";

    // The lease counts for the thread that took it, wherever it ends: given
    // back by another thread, this one holds none and waits at the cap again.
    std::thread([&] { held.reset(); }).join();
    ConnectionLease other = leaseElsewhere(0);
    ASSERT_TRUE(other);
    EXPECT_FALSE(lease(0, &code));
    EXPECT_EQ(code, DB_BUSY);
}

// A thread that comes while another waits in line goes behind it, so that
// under load no request waits out its time-out while newcomers are served.
TEST_F(ConnectionPool, ANewcomerGoesBehindAThreadWaitingInLine) {
    setPool("MAX_CONNECTIONS", "1");
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);
    Connection* first = held.get();
    ConnectionLease waited;
    std::thread waiter([&] { waited = lease(kLongWaitSeconds); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the waiter is in line by now
    held.reset();
    int code = 0;
    EXPECT_FALSE(lease(0, &code)) << "this thread, holding none now, went ahead of the waiter";
    waiter.join();
    EXPECT_EQ(waited.get(), first);
}

// reset() reads the clock before it takes the pool's lock: a connection that
// another thread puts back in between is stamped later than that reading.
TEST_F(ConnectionPool, AConnectionPutBackAfterTheClockWasReadStaysOpen) {
    uint64_t micros = 5000000;
    zk::seams::setMonotonicMicros([&] { return micros; });
    ConnectionLease first = lease(0), second = lease(0);
    ASSERT_TRUE(first && second);
    second.reset();
    micros -= 1000;  // the reading the first thread took before the second put its connection back
    first.reset();
    EXPECT_EQ(openConnections(), 2u);
}

TEST_F(ConnectionPool, ConnectionsIdlePastTheTimeAreClosed) {
    setPool("CONNECTION_IDLE_SECONDS", "60");
    uint64_t micros = 1000000;
    zk::seams::setMonotonicMicros([&] { return micros; });
    {
        ConnectionLease a = lease(0), b = lease(0), c = lease(0);
        ASSERT_TRUE(a && b && c);
    }
    EXPECT_EQ(openConnections(), 3u);

    micros += 59 * 1000000ULL;
    lease(0).reset();
    EXPECT_EQ(openConnections(), 3u);

    micros += 2 * 1000000ULL;  // two of them have been idle for 61 s, one for 2 s
    lease(0).reset();
    EXPECT_EQ(openConnections(), 1u);

    micros += 61 * 1000000ULL;  // the last one too; SQLite lets its descriptors go with it
    lease(0).reset();
    EXPECT_EQ(openConnections(), 1u);
    closeIdleConnections();
    EXPECT_EQ(openConnections(), 0u);
    EXPECT_EQ(catalogueDescriptors(), 0);
}

// At the process's exit a connection that a thread still holds is left alone
// (it stays usable and keeps its write-ahead log) and is closed when it comes
// back, folding the log into the catalogue file. The closing for exit is for
// good, so it runs in a child.
TEST_F(ConnectionPool, AConnectionHeldAtExitIsClosedWhenItComesBack) {
    const std::string log = catalog.paths().main + "-wal";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ConnectionLease held = lease(0);
        std::string error;
        if (!held || held.get()->exec("INSERT INTO archAgingRule (copyId, retentionDays) VALUES (1, 30)", error) != 0)
            ::_exit(1);
        closeConnectionsForExit();
        if (!std::filesystem::exists(log) || openConnections() != 1 || held.get()->exec("SELECT 1", error) != 0)
            ::_exit(2);
        held.reset();
        ::_exit(openConnections() == 0 && !std::filesystem::exists(log) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no write, 2: the held connection was closed, 3: it stayed open";
    EXPECT_EQ(count("archAgingRule"), 1);
}

// A caller that forgot to end its transaction loses it when the connection
// comes back: the next session gets a clean connection, and the catalogue is
// not left locked for writers.
TEST_F(ConnectionPool, ATransactionLeftOpenIsRolledBackWhenTheConnectionComesBack) {
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);
    Connection* conn = held.get();
    std::string error;
    ASSERT_EQ(conn->exec("BEGIN IMMEDIATE; INSERT INTO archAgingRule (copyId, retentionDays) VALUES (1, 30)", error), 0)
        << error;
    held.reset();
    ConnectionLease again = lease(0);
    ASSERT_EQ(again.get(), conn);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(catalog.exec("INSERT INTO archAgingRule (copyId, retentionDays) VALUES (2, 30)"), SQLITE_OK);
    EXPECT_EQ(count("archAgingRule"), 1);
}

// At the cap, a connection kept idle for another catalogue file is closed to
// make room, so that a switch of files does not hold the old one open.
TEST_F(ConnectionPool, AtTheCapAnIdleConnectionOfAnotherCatalogueMakesRoom) {
    setPool("MAX_CONNECTIONS", "1");
    lease(0).reset();
    ASSERT_EQ(catalogueDescriptors(), 1);
    zk::settings::set("Database", "CATALOG_PATH", catalog.folder() + "/other/catalog.db");
    zk::settings::set("Database", "HISTORY_PATH", catalog.folder() + "/other/history.db");
    ConnectionLease other = lease(0);
    ASSERT_TRUE(other);
    EXPECT_EQ(openConnections(), 1u);
    EXPECT_EQ(catalogueDescriptors(), 0);
}

// A history file that became unreadable is reported by the read that needs
// it, with SQLite's code and text, and the connection stays usable.
TEST_F(ConnectionPool, AHistoryFileThatCannotBeAttachedIsReported) {
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);
    std::ofstream(catalog.paths().history, std::ios::trunc) << std::string(4096, 'g');
    std::string error;
    EXPECT_EQ(held.get()->attachHistory(error), DB_SQLITE_BASE + SQLITE_NOTADB);
    EXPECT_EQ(error, "file is not a database");
    EXPECT_EQ(held.get()->exec("SELECT 1", error), 0);
}

// A statement run whole that fails names what failed, as SQLite words it,
// not only the kind of failure.
TEST_F(ConnectionPool, AFailedStatementIsReportedWithSQLitesOwnText) {
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);
    std::string error;
    EXPECT_EQ(held.get()->exec("DELETE FROM noSuchTable", error), DB_SQLITE_BASE + SQLITE_ERROR);
    EXPECT_EQ(error, "no such table: noSuchTable");
}

// A connection keeps a bounded number of prepared statements for reuse: a
// process that runs many different texts would otherwise hold memory for each
// of them as long as the connection lives.
TEST_F(ConnectionPool, AConnectionKeepsABoundedNumberOfStatements) {
    ConnectionLease held = lease(0);
    ASSERT_TRUE(held);
    for (int i = 0; i < 600; ++i) {
        const zk::db::mutation::TestsOwnSql own;  // texts of the test's own, only to fill the cache
        int code = 0;
        std::string error;
        ASSERT_TRUE(prepare(held.get(), "SELECT " + std::to_string(i), {}, code, error)) << error;
    }
    int kept = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(held.get()->handle(), nullptr); s;
         s = sqlite3_next_stmt(held.get()->handle(), s))
        ++kept;
    EXPECT_GE(kept, 512);
    EXPECT_LT(kept, 520);  // the 512 kept, and the connection's own few
}

}  // namespace
