// A copy's flag word and wait times, rewritten whole on their own transaction
// or on a caller's, and what each failure leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// Cut down to 32 bits this value is 100, the id of a copy that exists. A method that narrowed the
// id without a check would change that copy instead of reporting a missing one.
constexpr unsigned long kTooWide = (1ul << 32) + 100;

// Copy 100 (flags 0x20C, waits 5 and 6) and copy 101 (flags 0x10, waits 0).
class CopyFlags : public zk::test::CatalogTest {
public:
    void SetUp() override { seed(); }

    // Empties the table before filling it, so that a test can call it again to return to the
    // starting state. The decimal 524 and 16 are the flag words 0x20C and 0x10.
    void seed() {
        ASSERT_EQ(catalog.exec("DELETE FROM archGroupCopy;"
                               "INSERT INTO archGroupCopy (id, archGroupId, copy, name, flags, waitForIfOffline,"
                               " waitForIfBusy, description) VALUES (100, 10, 1, 'a', 524, 5, 6, 'kept'),"
                               " (101, 10, 2, 'b', 16, 0, 0, '')"),
                  0);
    }

    // "id:flags:offline:busy:description" of every copy.
    std::string copies() const {
        // The flags are printed in hexadecimal so that the expected texts show the bits, and the
        // rows are sorted by id to give the text a fixed order.
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT id || ':' || printf('0x%X', flags) || ':' ||"
                            " waitForIfOffline || ':' || waitForIfBusy || ':' || description AS r FROM archGroupCopy"
                            " ORDER BY id)");
    }

    // The trigger stays for the rest of the test and refuses updates only, so copies() can still
    // read the rows.
    void refuseUpdates() {
        ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archGroupCopy BEGIN"
                               " SELECT RAISE(ABORT, 'refused'); END"),
                  0);
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

constexpr const char* kInitial = "100:0x20C:5:6:kept 101:0x10:0:0:";

using Write = std::function<int(ArchiveManagerHX&, DBtran*)>;

// With true or false, the given bits are set or cleared: 0x20C | 0x3 = 0x20F, and 0x20C without
// 0x208 is 0x4. Without that argument, the bits 0x218 are taken from the given word and the others
// kept, so a word of 0 turns 0x20C into 0x4 and a full word turns 0x10 into 0x218. For wait times,
// 0x8 selects the offline time and 0x10 the busy time; with both, only the offline time is
// written.
TEST_F(CopyFlags, EachWriterChangesOnlyItsSettingOfTheCopy) {
    const struct {
        const char* name;
        Write write;
        const char* copies;
    } cases[] = {
        {"set bits", [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(100, 0x3ul, true, t); },
         "100:0x20F:5:6:kept 101:0x10:0:0:"},
        {"clear a bit", [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(100, 0x208ul, false, t); },
         "100:0x4:5:6:kept 101:0x10:0:0:"},
        {"clear bits that are clear",
         [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(100, 0x3ul, false, t); }, kInitial},
        {"take over a word of 0", [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(100, 0ul, t); },
         "100:0x4:5:6:kept 101:0x10:0:0:"},
        {"take over a full word",
         [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(101, 0xFFFFFFFFul, t); },
         "100:0x20C:5:6:kept 101:0x218:0:0:"},
        {"take over a word that clears the busy bit",
         [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(101, 0x200ul, t); },
         "100:0x20C:5:6:kept 101:0x200:0:0:"},
        {"offline wins over busy",
         [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateWaitTimes(100, 30, 0x18, t); },
         "100:0x20C:30:6:kept 101:0x10:0:0:"},
        {"busy", [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateWaitTimes(101, 40, 0x10, t); },
         "100:0x20C:5:6:kept 101:0x10:0:40:"},
        {"no selector", [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateWaitTimes(100, 50, 0x20, t); },
         kInitial},
    };
    // Every writer runs twice from the same starting rows, first on a transaction of its own and
    // then on a caller's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(hx, nullptr), 0);
        EXPECT_EQ(copies(), c.copies);
        seed();
        // On a caller's transaction the same change stays in it until its owner commits.
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(c.write(hx, &tran), 0);
        // The catalogue reads outside the open transaction, so the old rows here show that the
        // writer did not commit.
        EXPECT_EQ(copies(), kInitial);
        ASSERT_EQ(tran.commitTran(), 0);
        EXPECT_EQ(copies(), c.copies);
        seed();
    }
    // This call succeeds and leaves both copies as they were.
    EXPECT_EQ(hx.resetSelectedJobsByCopy(100), 0);
    EXPECT_EQ(copies(), kInitial);
}

// Id 999 is simply absent, while kTooWide would match copy 100 if it were narrowed. Both must give
// 100 from every writer.
TEST_F(CopyFlags, AMissingCopyIsReportedAndChangesNothing) {
    for (const unsigned long copyId : {999ul, kTooWide}) {
        SCOPED_TRACE(copyId);
        // Without this, the message from the first id would satisfy the log check for the second.
        log.clear();
        EXPECT_EQ(hx.updateCopyFlag(copyId, 0x1ul, true, nullptr), 100);
        EXPECT_EQ(hx.updateCopyFlag(copyId, 0ul, nullptr), 100);
        EXPECT_EQ(hx.updateWaitTimes(copyId, 1, 0x8, nullptr), 100);
        EXPECT_TRUE(log.contains("Failed with error [100]: "));
    }
    EXPECT_EQ(copies(), kInitial);
}

// The row is written back even when nothing in it changes: a refused write
// shows through every writer.
TEST_F(CopyFlags, ARefusedWriteIsReportedAndRolledBack) {
    refuseUpdates();
    // Only the first writer would change a value. The second takes over the word the copy already
    // has, and the third has a selector that picks neither wait time, but their updates reach the
    // trigger too.
    const Write writes[] = {
        [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(100, 0x1ul, true, t); },
        [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateCopyFlag(100, 0x20Cul, t); },
        [](ArchiveManagerHX& hx, DBtran* t) { return hx.updateWaitTimes(100, 9, 0x20, t); },
    };
    for (const auto& write : writes) {
        log.clear();
        EXPECT_NE(write(hx, nullptr), 0);
        EXPECT_TRUE(log.contains("Failed to update flags for copy [100] with error ["));
        EXPECT_TRUE(log.contains("refused"));
    }
    EXPECT_EQ(copies(), kInitial);
}

// A failure on copy 999 stands between two good changes. After the commit both are there, the
// offline time of 30 and the flags 0x20C | 0x1 = 0x20D, so the failure neither rolled back the
// first change nor ended the transaction.
TEST_F(CopyFlags, ACallersTransactionOutlivesAFailure) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.updateWaitTimes(100, 30, 0x8, &tran), 0);
    EXPECT_EQ(hx.updateCopyFlag(999, 0x1ul, true, &tran), 100);
    EXPECT_EQ(hx.updateCopyFlag(100, 0x1ul, true, &tran), 0) << "the transaction is still the caller's to use";
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(copies(), "100:0x20D:30:6:kept 101:0x10:0:0:");
}

// A failed start returns the fixed value 2, while a failed commit returns the database's code. In
// the second case the update had already been made, so the unchanged rows show that it was undone.
TEST_F(CopyFlags, FailuresOfTheOwnTransactionChangeNothing) {
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.updateCopyFlag(100, 0x1ul, true, nullptr), 2);
    EXPECT_TRUE(log.contains("Error starting transaction: "));
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.updateWaitTimes(100, 30, 0x8, nullptr), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction: [1025, "));
    EXPECT_EQ(copies(), kInitial);
    // The messages about starting and committing must also carry the tag of a method called here,
    // not that of a shared helper.
    for (const auto& line : log.lines()) {
        EXPECT_TRUE(line.tag == "ArMgrHX::updateCopyFlag" || line.tag == "ArMgrHX::updateWaitTimes") << line.tag;
    }
}

}  // namespace
