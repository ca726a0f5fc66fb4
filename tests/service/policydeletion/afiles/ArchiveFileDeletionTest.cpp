// Deletion of archive files through the prune list: the document the
// procedure gets, the removal it makes, the lock retries on the sleep seam
// and the job form's selection of the local deployment's files.
#include <deque>
#include <string>
#include <vector>

#include "Db/Proc/ArchDeleteArchiveFiles.h"
#include "frame/records/PolicyKeys.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"
#include "tests/service/common/CommonTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Exercises hx.deleteArchiveFiles in its two forms, by key list and by job id, against a seeded
// catalogue. Some tests let the real procedure body run and count the rows that are left; others
// swap in a scripted body that records its inputs and answers from a queue of codes. Lock-retry
// pauses are recorded by a replaced sleeper instead of being waited out. The scripted body and the
// tests share one namespace-scope script, so it has to be reset before a case that counts calls,
// and the swapped body has to be put back when the test ends.
constexpr const char* kProc = "ArchDeleteArchiveFiles";
constexpr long long kFlags = 0x800000;

// What the stand-in procedure was handed, and what it answers: the codes of
// the calls to come (0 a row), then a row once they are spent.
struct ProcScript {
    std::vector<std::string> documents;
    std::vector<long long> flags, reserved;
    std::deque<int> codes;
    bool noRow = false;
    long long retVal = 0;
};
ProcScript script;

// The inputs are recorded before the code is looked at, so failed attempts count too and
// documents.size() is the number of attempts. With codes {1012, 1025}, the first two calls fail
// with those codes and the third yields a row.
int scriptedBody(zk::db::ProcCall& call) {
    script.documents.push_back(call.textInput(0));
    script.flags.push_back(call.intInput(1));
    script.reserved.push_back(call.intInput(2));
    const int code = script.codes.empty() ? 0 : script.codes.front();
    if (!script.codes.empty()) script.codes.pop_front();
    if (code != 0) return code;
    // With noRow the body still returns DB_OK, which gives the caller a procedure that succeeded
    // but produced no result.
    if (!script.noRow) call.yield({script.retVal, std::string("done")});
    return zk::db::DB_OK;
}

class ArchiveFileDeletionTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        script = {};
        // The sleeper notes the requested milliseconds and returns at once, so a case with four
        // pauses of 5000 costs no real time. It holds the fixture's this pointer and so must not
        // outlive the fixture, hence the seam reset in TearDown.
        zk::seams::setSleeper([this](uint64_t ms) { pauses.push_back(ms); });
        // Job 50 has files 5 and 6 here and 7 in deployment 3; file 8 is of job 51.
        // File 7's rows are all deployment 3's (its chunk is deployment 2's), so
        // that removing file 7 of deployment 2 must leave them.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, jobId) VALUES"
            " (5, 'a5', 2, 20, 50), (6, 'a6', 2, 20, 50), (7, 'a7', 3, 20, 50), (8, 'a8', 2, 20, 51);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (5, 2, 1), (5, 2, 2), (8, 2, 1),"
            " (7, 3, 1);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
            " (900, 5, 2, 1, 2), (901, 8, 2, 1, 2), (902, 7, 3, 1, 2);"
            "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES (5, 2, 1, 4),"
            " (8, 2, 1, 4), (7, 3, 1, 4);");
    }
    void TearDown() override {
        if (real) zk::db::replaceProcedure(kProc, real);
        zk::seams::resetAll();
    }

    void standIn() { real = zk::db::replaceProcedure(kProc, &scriptedBody); }
    // The value goes into the statement unquoted, so "-4" is stored as a number. The row is only
    // added, so a test that sets several values has to clear MMConfigs in between.
    void setRetries(const char* value) {
        sql(std::string("INSERT INTO MMConfigs (name, value) VALUES ('DA_CONFIG_NUMBER_OF_RETRY_ON_LOCK', ") + value +
            ")");
    }
    // Adds up the rows for the file id in the four tables, whatever their deployment. The seed
    // gives 1 + 2 + 1 + 1 = 5 for file 5, 1 for file 6 and 4 each for files 7 and 8.
    long long rowsOf(long long archFileId) {
        const std::string id = std::to_string(archFileId);
        return catalog.scalar("SELECT (SELECT COUNT(*) FROM archFile WHERE id = " + id + ")"
                              " + (SELECT COUNT(*) FROM archFileCopy WHERE archFileId = " + id + ")"
                              " + (SELECT COUNT(*) FROM archChunkMapping WHERE archFileId = " + id + ")"
                              " + (SELECT COUNT(*) FROM archFileSIDBKeys WHERE archFileId = " + id + ")");
    }

    zk::db::ProcBody real = nullptr;
    std::vector<uint64_t> pauses;
};

TEST_F(ArchiveFileDeletionTest, RemovesTheListedFilesWithWhatRefersToThem) {
    std::vector<ArchFileKey_t> keys{{5, 2}, {8, 2}, {7, 2}};  // 7 is not in deployment 2: nothing to remove
    EXPECT_EQ(hx.deleteArchiveFiles(keys, kFlags, nullptr), 0);
    EXPECT_EQ(rowsOf(5), 0);
    EXPECT_EQ(rowsOf(8), 0);
    EXPECT_EQ(rowsOf(6), 1);
    // The key {7, 2} has the right id but the wrong deployment. A removal that matched on the id
    // alone would bring this count from 4 to 0.
    EXPECT_EQ(rowsOf(7), 4);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(keys.size(), 3u);
}

// The list is passed on as given: an empty one still reaches the procedure, a repeated key is
// written twice and the order is kept. The deployment attribute has to be spelled quadreld,
// because the procedure refuses quadrelId. The lowest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int before the minus sign applies.
TEST_F(ArchiveFileDeletionTest, HandsThePruneListWholeWithTheFlags) {
    standIn();
    const struct {
        std::vector<ArchFileKey_t> keys;
        const char* document;
    } cases[] = {
        {{}, "<NimbraOperations_PruneArchiveFiles></NimbraOperations_PruneArchiveFiles>"},
        {{{101, 2}, {102, 2}, {101, 2}},
         "<NimbraOperations_PruneArchiveFiles><archFileInfo archFileId=\"101\" quadreld=\"2\" />"
         "<archFileInfo archFileId=\"102\" quadreld=\"2\" /><archFileInfo archFileId=\"101\" quadreld=\"2\" />"
         "</NimbraOperations_PruneArchiveFiles>"},
        {{{-7, -2147483647 - 1}},
         "<NimbraOperations_PruneArchiveFiles><archFileInfo archFileId=\"-7\" quadreld=\"-2147483648\" />"
         "</NimbraOperations_PruneArchiveFiles>"},
    };
    for (const auto& c : cases) {
        script = {};
        auto keys = c.keys;
        // The negated flags, -8388608, show that the value reaches the procedure with its sign and
        // is not masked on the way.
        EXPECT_EQ(hx.deleteArchiveFiles(keys, -kFlags, nullptr), 0) << c.document;
        EXPECT_EQ(script.documents, std::vector<std::string>{c.document});
        EXPECT_EQ(script.flags, std::vector<long long>{-kFlags});
        EXPECT_EQ(script.reserved, std::vector<long long>{0});
    }
}

// A row is success whatever it holds; no row, or any error but a lock error,
// fails at once.
TEST_F(ArchiveFileDeletionTest, AnyRowIsSuccessAndOtherFailuresAreNotRetried) {
    standIn();
    const struct {
        const char* name;
        bool noRow;
        long long retVal;
        std::deque<int> codes;
        int result;
    } cases[] = {
        {"a row with a non-zero retVal", false, 7, {}, 0},
        {"no row", true, 0, {}, 2},
        {"a database error", false, 0, {2011}, 2},
        {"the other retryable codes of the layer", false, 0, {1000, 1011}, 2},
    };
    for (const auto& c : cases) {
        script = {};
        script.noRow = c.noRow;
        script.retVal = c.retVal;
        script.codes = c.codes;
        capture.clear();
        std::vector<ArchFileKey_t> keys{{5, 2}};
        EXPECT_EQ(hx.deleteArchiveFiles(keys, kFlags, nullptr), c.result) << c.name;
        // The last case queues two codes, so a retry would have taken 1011 as well and left two
        // documents. One document proves that the call stopped at 1000.
        EXPECT_EQ(script.documents.size(), 1u) << c.name;
        EXPECT_TRUE(pauses.empty()) << c.name;
        EXPECT_EQ(capture.contains("Error in ArMgrHX::deleteArchiveFiles: "), c.result != 0) << c.name;
    }
}

// The setting counts retries, not attempts, so 4 allows five attempts and the default of 2 allows
// three. Zero and negative values still leave the one first attempt.
TEST_F(ArchiveFileDeletionTest, LockErrorsAreRetriedInOwnTransactionsUpToTheSetting) {
    standIn();
    const struct {
        const char* name;
        const char* setting;  // null: not set
        std::deque<int> codes;
        size_t attempts;
        int result;
        const char* logged;
    } cases[] = {
        {"not set: three attempts", nullptr, {1025, 1025, 1025}, 3, 2,
         "Config Parameter \"DA_CONFIG_NUMBER_OF_RETRY_ON_LOCK\" not set in MMConfigs table. Use [2] by default!"},
        {"not set: the third attempt succeeds", nullptr, {1012, 1025}, 3, 0, "Use [2] by default!"},
        {"set to 0", "0", {1025}, 1, 2, "is set to [0] in MMConfigs table."},
        {"negative", "-4", {1012}, 1, 2, "is set to [-4] in MMConfigs table."},
        {"set to 4", "4", {1025, 1025, 1025, 1025, 1025}, 5, 2, "is set to [4] in MMConfigs table."},
    };
    for (const auto& c : cases) {
        script = {};
        script.codes = c.codes;
        pauses.clear();
        capture.clear();
        // Drops the row of the case before. A missing row is a case of its own, since it selects
        // the default of 2, while a stored 0 turns retries off.
        sql("DELETE FROM MMConfigs");
        if (c.setting) setRetries(c.setting);
        std::vector<ArchFileKey_t> keys{{5, 2}};
        EXPECT_EQ(hx.deleteArchiveFiles(keys, kFlags, nullptr), c.result) << c.name;
        EXPECT_EQ(script.documents.size(), c.attempts) << c.name;
        // Pauses fall between attempts only: five attempts give four of 5000, and a single attempt
        // gives an empty list.
        EXPECT_EQ(pauses, std::vector<uint64_t>(c.attempts - 1, 5000)) << c.name;
        EXPECT_TRUE(capture.contains(c.logged)) << c.name;
    }
}

// Inside a caller's transaction a lock error ends the call, and the
// transaction is the caller's to end: what it wrote before stays until it
// commits.
TEST_F(ArchiveFileDeletionTest, CallersTransactionIsNeitherRetriedNorEnded) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // This write to an unrelated file is the marker: had the lock error below rolled the
    // transaction back, the name 'kept' would be gone after the commit.
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archFile SET name = 'kept' WHERE id = 6", {}), 0);
    // The fault strikes one call only, so the second deletion below runs the real procedure on the
    // same, still open transaction.
    injectNext(Point::Call, 1012, kProc);
    std::vector<ArchFileKey_t> keys{{5, 2}};
    EXPECT_EQ(hx.deleteArchiveFiles(keys, kFlags, &tran), 2);
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(hx.deleteArchiveFiles(keys, kFlags, &tran), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile WHERE id = 6 AND name = 'kept'"), 1);
    EXPECT_EQ(rowsOf(5), 0);
}

TEST_F(ArchiveFileDeletionTest, OwnTransactionThatCannotStartOrCommit) {
    const struct {
        Point point;
        const char* logged;
    } cases[] = {
        {Point::Start, "Error starting transaction in ArMgrHX::deleteArchiveFiles(): "},
        {Point::Commit, "Error committing transaction in ArMgrHX::deleteArchiveFiles(): [1025, "},
    };
    for (const auto& c : cases) {
        capture.clear();
        // Code 1025 is retried when the procedure call returns it. At the start or the commit it
        // ends the deletion at once, so no pause may be recorded.
        injectNext(c.point, 1025);
        std::vector<ArchFileKey_t> keys{{5, 2}};
        EXPECT_EQ(hx.deleteArchiveFiles(keys, kFlags, nullptr), 2) << c.logged;
        EXPECT_TRUE(capture.contains(c.logged)) << c.logged;
        EXPECT_TRUE(pauses.empty()) << c.logged;
        // In the commit case the procedure has already run, so the five rows show that its
        // removals were undone.
        EXPECT_EQ(rowsOf(5), 5) << c.logged;
    }
}

// A prune list the procedure cannot read is a database error, never a row,
// and removes nothing of it.
TEST_F(ArchiveFileDeletionTest, ProcedureRefusesAListItCannotRead) {
    // In turn: the deployment attribute under another name, a good entry followed by an id that is
    // not a plain number, a missing closing tag, and another root element. File 5 exists, so a
    // lenient reading would show up as lost rows.
    const char* documents[] = {
        "<NimbraOperations_PruneArchiveFiles><archFileInfo archFileId=\"5\" quadrelId=\"2\" />"
        "</NimbraOperations_PruneArchiveFiles>",
        "<NimbraOperations_PruneArchiveFiles><archFileInfo archFileId=\"5\" quadreld=\"2\" />"
        "<archFileInfo archFileId=\"6 OR 1=1\" quadreld=\"2\" /></NimbraOperations_PruneArchiveFiles>",
        "<NimbraOperations_PruneArchiveFiles><archFileInfo archFileId=\"5\" quadreld=\"2\" />",
        "<PruneArchiveFiles><archFileInfo archFileId=\"5\" quadreld=\"2\" /></PruneArchiveFiles>",
    };
    for (const char* document : documents) {
        // The procedure is called directly here, because deleteArchiveFiles builds its own
        // document and could not send these.
        ArchDeleteArchiveFiles prune(nullptr);
        prune.setValues(document, kFlags, 0);
        int state = 0;
        EXPECT_EQ(getNextRow(prune, &state, -1, 0), zk::db::DB_BAD_CALL) << document;
        // For the second document this means that one bad entry also voids the good entry ahead of
        // it.
        EXPECT_EQ(rowsOf(5), 5) << document;
        EXPECT_EQ(rowsOf(6), 1) << document;
    }
}

// The files of a job go to the procedure in one call. File 7 belongs to job 50 too, but it is left
// out because its deployment is 3.
TEST_F(ArchiveFileDeletionTest, JobFormDeletesTheJobsLocalFiles) {
    standIn();
    const struct {
        int jobId;
        size_t calls;
        const char* document;
    } cases[] = {
        {50, 1,
         "<NimbraOperations_PruneArchiveFiles><archFileInfo archFileId=\"5\" quadreld=\"2\" />"
         "<archFileInfo archFileId=\"6\" quadreld=\"2\" /></NimbraOperations_PruneArchiveFiles>"},
        {52, 0, nullptr},  // no archive files at all
    };
    for (const auto& c : cases) {
        script = {};
        EXPECT_EQ(hx.deleteArchiveFiles(c.jobId, kFlags, nullptr), 0) << c.jobId;
        // This has to be a fatal check, since documents[0] is read next.
        ASSERT_EQ(script.documents.size(), c.calls) << c.jobId;
        if (c.document) {
            EXPECT_EQ(script.documents[0], c.document);
            EXPECT_EQ(script.flags, std::vector<long long>{kFlags});
        }
    }

    // Job 50 now has a file, but none of deployment 2. Unlike an empty key list, an empty
    // selection by job makes no procedure call and still returns 0.
    sql("DELETE FROM archFile WHERE quadrelId = 2");
    script = {};
    EXPECT_EQ(hx.deleteArchiveFiles(50, kFlags, nullptr), 0);  // only file 7, of deployment 3
    EXPECT_TRUE(script.documents.empty());
}

TEST_F(ArchiveFileDeletionTest, JobFormRunsTheDeletionOnTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.deleteArchiveFiles(50, kFlags, &tran), 0);
    // The rollback brings back all five rows of file 5, which shows that the job form deleted on
    // the given transaction and committed nothing itself.
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(rowsOf(5), 5);

    EXPECT_EQ(hx.deleteArchiveFiles(50, kFlags, nullptr), 0);
    EXPECT_EQ(rowsOf(5) + rowsOf(6), 0);
    EXPECT_EQ(rowsOf(7), 4);
    EXPECT_EQ(rowsOf(8), 4);
}

TEST_F(ArchiveFileDeletionTest, JobFormThatCannotReadTheFiles) {
    standIn();
    injectFetchFault(2011);
    EXPECT_EQ(hx.deleteArchiveFiles(50, kFlags, nullptr), 2);
    EXPECT_TRUE(capture.contains(
        "ArMgrHX::deleteArchiveFiles: DB error while fetching archive files of job [50] quadrelId [2] : "));
    EXPECT_TRUE(script.documents.empty());
}

}  // namespace
