// Configuring a copy's dedup store: the request that setDedupCopy sends is
// read back by the catalogue's procedure into the store, its sub-stores and
// the copy's tie to it; a missing media agent or a failing procedure gives 2.
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/MMS2ConfigureSIDBStoreAndSubStoreInfo.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policyupdates/DedupCopyRecords.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

constexpr const char* kProcedure = "MMS2ConfigureSIDBStoreAndSubStoreInfo";
// The path holds a single quote, double quotes, a blank and a semicolon. These have a meaning in
// SQL or in the request text, so a missing escape on the way to the tables would change the stored
// path or break the request.
constexpr const char* kPath = "/ddb/it's \"a\"; path";

// Copy 10 of policy 1; media agent client 5.
class DedupCopySettings : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name) VALUES (1, 'p1');"
                               "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (10, 1, 1, 'c');"
                               "INSERT INTO APP_Client (id, name) VALUES (5, 'ma5')"),
                  0);
    }

    // Sends one request with the given number of sub-stores. The defaults name the client and the
    // copy that SetUp inserts, so a test overrides only what it wants to be missing.
    int configure(int numSubStores, int mediaAgent = 5, int copyId = 10, DBtran* tran = nullptr) {
        SetDedupCopyArgs_t args;
        args.copyId = copyId;
        args.mediaAgentClientId = mediaAgent;
        args.storePath = kPath;
        // This text appears nowhere in the request that is compared in full further down.
        args.storePath2 = "not read";
        args.numSubStores = numSubStores;
        args.tran = tran;
        return hx.setDedupCopy(&args, nullptr);
    }

    long long count(const std::string& table) const { return catalog.scalar("SELECT COUNT(*) FROM " + table); }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// The store's id is read from the copy's row, not assumed, and then used to follow the store into
// the other tables.
TEST_F(DedupCopySettings, TheRequestBecomesTheCopysStoreAndSubStoresOnTheMediaAgent) {
    ASSERT_EQ(configure(2), 0);
    const long long store = catalog.scalar("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 10");
    ASSERT_GT(store, 0);
    // Read in order: client 5, two sub-stores, 1 because an access path is set, QuadrelId 2 and a
    // FirstBackupTime of -1.
    EXPECT_EQ(catalog.text("SELECT ClientId || ':' || SubStoreCount || ':' || (IdxAccessPathId > 0) || ':' || QuadrelId"
                           " || ':' || FirstBackupTime FROM IdxSIDBStore WHERE SIDBStoreId = " + std::to_string(store)),
              "5:2:1:2:-1");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archCopySIDBStore WHERE CopyId = 10 AND QuadrelId = 2 AND SIDBStoreId = " +
                             std::to_string(store)),
              1);
    // Sub-store ids count from 1 while GroupNumber counts from 0, so the two rows begin with
    // 1:2:-1:5:0 and 2:2:-1:5:1. The join brings in the path text, which must come back with its
    // quotes and semicolon intact.
    EXPECT_EQ(catalog.text("SELECT group_concat(S.SubStoreId || ':' || S.quadrelId || ':' || S.FirstBackupTime || ':' ||"
                           " S.ClientId || ':' || S.GroupNumber || ':' || P.Path, '|') FROM"
                           " IdxSIDBSubStore S JOIN IdxAccessPath P ON P.IdxAccessPathId = S.IdxAccessPathId"
                           " ORDER BY S.SubStoreId"),
              std::string("1:2:-1:5:0:") + kPath + "|2:2:-1:5:1:" + kPath)
        << "two equal sub-stores on one access path of the agent, numbered from 1";
    EXPECT_EQ(count("IdxAccessPath"), 1);
}

// Both requests are for copy 10, and each one makes a new store, which is why two are counted. A
// negative count is accepted like 0 and does not end up as a positive SubStoreCount.
TEST_F(DedupCopySettings, ASubStoreCountOfZeroOrLessMakesAStoreWithoutSubStores) {
    for (int numSubStores : {0, -1}) {
        ASSERT_EQ(configure(numSubStores), 0) << numSubStores;
    }
    EXPECT_EQ(count("IdxSIDBStore"), 2);
    EXPECT_EQ(count("IdxSIDBSubStore"), 0);
    EXPECT_EQ(catalog.scalar("SELECT MAX(SubStoreCount) FROM IdxSIDBStore"), 0);
}

// The agent's first access path of the path serves the store and its
// sub-stores; new sub-store ids follow the highest in use; another copy keeps
// its store.
TEST_F(DedupCopySettings, TheAgentsFirstAccessPathOfThePathIsReusedAndOtherCopiesKeepTheirStores) {
    // The same path as kPath, written as an SQL literal: the single quote is doubled and the rest
    // stays as it is. If the two drift apart, no access path matches and a new one is made.
    const std::string path = "'/ddb/it''s \"a\"; path'";
    // Copy 11 lies on store 3 with sub-stores 9 and 5. Access paths: 1 another
    // agent's of the path, 2 the agent's of another path, 3 and 4 the agent's of the path;
    // each on a cache of an id of its own.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name, SIDBStoreId) VALUES"
                           " (11, 1, 2, 'd', 3);"
                           "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES"
                           " (3, 9, 2), (3, 5, 2);"
                           "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId, Path) VALUES (1, 6, 21, " +
                           path + "), (2, 5, 22, '/other'), (3, 5, 23, " + path + "), (4, 5, 24, " + path + ")"),
              0);
    ASSERT_EQ(configure(2), 0);
    const std::string store = std::to_string(catalog.scalar("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 10"));
    // Access path 1 fails on the agent and 2 on the path, and 4 comes after 3, so 3 is taken. Its
    // cache, 23, comes along with it.
    EXPECT_EQ(catalog.text("SELECT IdxAccessPathId || ':' || IdxCacheId FROM IdxSIDBStore WHERE SIDBStoreId = " +
                           store),
              "3:23");
    // The highest sub-store id in use is 9, so the new ones are 10 and 11 although 9 belongs to
    // another store. Counting per store would have given 1 and 2.
    EXPECT_EQ(catalog.text("SELECT group_concat(SubStoreId || ':' || IdxAccessPathId || ':' || IdxCacheId, ' ') FROM"
                           " (SELECT * FROM IdxSIDBSubStore WHERE SIDBStoreId = " + store + " ORDER BY SubStoreId)"),
              "10:3:23 11:3:23");
    // Still the four rows inserted above, so no access path was added.
    EXPECT_EQ(count("IdxAccessPath"), 4);
    EXPECT_EQ(catalog.scalar("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 11"), 3);
}

// The store, its sub-store, the tie and the id in the copy's row are all written on the caller's
// transaction, so one rollback removes them together.
TEST_F(DedupCopySettings, TheStoreBelongsToTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(configure(1, 5, 10, &tran), 0);
    tran.rollbackTran();
    EXPECT_EQ(count("IdxSIDBStore") + count("IdxSIDBSubStore") + count("archCopySIDBStore"), 0);
    EXPECT_EQ(catalog.scalar("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 10"), 0);
}

// Kept outside the function because a procedure body receives nothing but the call, and the test
// has to read the count afterwards.
int procedureCalls = 0;
int countsCalls(zk::db::ProcCall&) {
    ++procedureCalls;
    return 0;
}

// Client 77 does not exist. The counting body stands in for the procedure, to show that the lookup
// of the client fails before anything is sent.
TEST_F(DedupCopySettings, AMissingMediaAgentIsRefusedBeforeAnyRequest) {
    const zk::db::ProcBody before = zk::db::replaceProcedure(kProcedure, &countsCalls);
    EXPECT_EQ(configure(1, 77), 2);
    // The real body is put back at once, since the replacement would otherwise stay in force for
    // the tests that follow.
    zk::db::replaceProcedure(kProcedure, before);
    EXPECT_TRUE(log.contains("Error lookup client [77]: "));
    EXPECT_EQ(procedureCalls, 0);
}

// The first failure is injected into the call, and the second comes from the real procedure, which
// finds no copy 99. Both return 2, so only the log tells 1025 from 100.
TEST_F(DedupCopySettings, AFailedProcedureGivesTwoAndLeavesNothing) {
    zk::db::faults::injectNext(Point::Call, 1025, kProcedure);
    EXPECT_EQ(configure(1), 2);
    EXPECT_TRUE(log.contains("Error: Failed to process DDB configuration request [{13.270|"));
    EXPECT_TRUE(log.contains("]. Error[1025 : "));
    log.clear();
    EXPECT_EQ(configure(1, 5, 99), 2) << "no such copy";
    EXPECT_TRUE(log.contains("]. Error[100 : "));
    // Counts are never negative, so a sum of 0 means that each of the three tables is empty.
    EXPECT_EQ(count("IdxSIDBStore") + count("IdxSIDBSubStore") + count("IdxAccessPath"), 0);
}

std::string sentRequest;
// Keeps the request text and answers with a row of zeros. The row is needed because an answer
// without one counts as a failure.
int recordsTheRequest(zk::db::ProcCall& call) {
    sentRequest = call.textInput(0);
    call.yield(zk::db::DBRowValues(zkfam::MMS2ConfigureSIDBStoreAndSubStoreInfo_columnCount, zk::db::DBValue(0LL)));
    return 0;
}

// The procedure is the catalogue's: it reads the request by these numbers
// (record types and field pairs), whatever this library calls them.
TEST_F(DedupCopySettings, TheRequestTextCarriesTheNumbersTheProcedureReads) {
    // The body is swapped back before the status is asserted, because a failing ASSERT leaves the
    // test at once and would skip the restoration.
    const zk::db::ProcBody before = zk::db::replaceProcedure(kProcedure, &recordsTheRequest);
    const int status = configure(2);
    zk::db::replaceProcedure(kProcedure, before);
    ASSERT_EQ(status, 0);
    // Inside the request a text stands in double quotes, so the path's own double quotes get a
    // backslash. The single quote and the semicolon pass unchanged.
    const std::string subStore = "{13.732|2.2={13.747|5.8=\"/ddb/it's \\\"a\\\"; path\";};}";
    // 3.3=10 carries the copy id and 1.1=5 the media agent's client id. The list at 3.6 has one
    // entry for each sub-store, so configure(2) writes the same entry twice, each followed by a
    // comma.
    EXPECT_EQ(sentRequest, "{13.270|2.2=2;3.3=10;5.5=1;8.8={13.759|55.82=12;};"
                           "9.9={13.874|2.2=[{13.629|1.1={13.187|1.1=5;};3.6=[" +
                               subStore + "," + subStore + ",];},];};}");
}

int reportsAnError(zk::db::ProcCall& call) {
    zk::db::DBRowValues row(zkfam::MMS2ConfigureSIDBStoreAndSubStoreInfo_columnCount, zk::db::DBValue(0LL));
    row[zkfam::MMS2ConfigureSIDBStoreAndSubStoreInfo_col::o_errorCode] = 7LL;
    row[zkfam::MMS2ConfigureSIDBStoreAndSubStoreInfo_col::o_errorStr] = std::string("store exists");
    call.yield(std::move(row));
    return 0;
}

int givesNoRow(zk::db::ProcCall&) { return 0; }

// A row that reports error 7 still gives 0, because the status follows the call and the fetch of a
// row. Without a row the status is 2, and the log shows code 100.
TEST_F(DedupCopySettings, OnlyTheProcedureCallDecidesNotTheErrorItReports) {
    struct Case {
        zk::db::ProcBody body;
        int status;
    };
    for (const Case& c : {Case{&reportsAnError, 0}, Case{&givesNoRow, 2}}) {
        const zk::db::ProcBody before = zk::db::replaceProcedure(kProcedure, c.body);
        EXPECT_EQ(configure(1), c.status);
        zk::db::replaceProcedure(kProcedure, before);
    }
    EXPECT_TRUE(log.contains("]. Error[100 : ")) << "no row";
}

// Calls the procedure directly with texts that setDedupCopy would not build: an empty one, another
// record type, a request without the store part, one with an empty list, one whose entry names no
// client and has no sub-stores, and a piece of SQL. For each of them no row may come back and no
// store may be made.
TEST(DedupConfigurationBody, ATextThatIsNotADedupRequestChangesNothing) {
    zk::test::TestCatalog catalog;
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (10, 1, 1, 'c')"), 0);
    for (const char* text : {"", "{13.271|3.3=10;}", "{13.270|3.3=10;}", "{13.270|3.3=10;9.9={13.874|2.2=[];};}",
                             "{13.270|3.3=10;9.9={13.874|2.2=[{13.629|3.6=[];},];};}", "'); DROP TABLE IdxSIDBStore;--"}) {
        MMS2ConfigureSIDBStoreAndSubStoreInfo configure(nullptr);
        configure.setValues(text, 0);
        int state = 0;
        EXPECT_NE(getNextRow(configure, &state, -1, 0), 0) << text;
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBStore"), 0);
}

}  // namespace
