// The hidden transitive copy of media refresh and the settings row that the
// media refresh handler reads.
#include <vector>

#include "Db/Proc/archTransitiveCopyCreate.h"
#include "Db/Tbl/archCopyMediaRefreshProp.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/service/policycreation/copies/CopiesTestKit.h"

namespace {

using copiestest::CopiesTest;

// Fixture for copies that get a transitive copy behind them. The settings differ from one another
// (11, 30, 7, 80), so a value stored in the wrong column shows up when they are read back.
class TransitiveCopy : public CopiesTest {
protected:
    static CreateArchGroupCopyArgs_t refreshed(const std::string& name) {
        CreateArchGroupCopyArgs_t a = args(name);
        // Some tests below insert a copy by hand with the same bit: their 33554433 is 0x2000000 |
        // 1.
        a.copyFlags = 0x2000000;
        a.MR_flags = 11;  // no copy's id, so that it stays apart from the target copy
        a.MR_daysAfterWritten = 30;
        a.MR_daysBeforeAged = 7;
        a.MR_percentage = 80;
        return a;
    }
};

TEST_F(TransitiveCopy, TransitiveCopyIsRecordedForTheMediaRefreshHandler) {
    made(args("Primary"));
    const long long id = made(refreshed("Refreshed"));
    EXPECT_TRUE(log.contains("Created transitive copy for new copy [Refreshed] of storage policy [Gold]"));
    ArchCopyMediaRefreshProp_t prop;
    ASSERT_EQ(hx.getMediaRefreshingProp(static_cast<int>(id), prop), 0);
    EXPECT_EQ(prop.flags, 11);
    EXPECT_EQ(prop.daysAfterWritten, 30);
    EXPECT_EQ(prop.daysBeforeAged, 7);
    EXPECT_EQ(prop.percentage, 80);
    const std::string target = std::to_string(prop.targetCopyId);
    EXPECT_EQ(copyColumn(prop.targetCopyId, "type"), 5);
    // The link runs both ways: the settings row of the refreshed copy names the transitive copy as
    // its target, and that copy names the refreshed one as its source.
    EXPECT_EQ(copyColumn(prop.targetCopyId, "sourceCopyId"), id);
    EXPECT_EQ(copyColumn(prop.targetCopyId, "archGroupId"), 10);
    // Primary holds precedence 1 and Refreshed 2, so the transitive copy comes next.
    EXPECT_EQ(copyColumn(prop.targetCopyId, "copy"), 3);

    // Run again (a copy update), the copy keeps its transitive copy and takes the new settings.
    ArchTransitiveCopyCreate again(nullptr);
    // The arguments after the copy id are flags, days after written, days before aged and
    // percentage. Each differs from the first run, so a setting left unchanged fails the
    // comparison below.
    again.setValues(static_cast<int>(id), 1, 60, 14, 50);
    // Two results are checked: getOneRow tells whether the call itself worked, retVal is the
    // procedure's own answer.
    ASSERT_EQ(getOneRow(again, false, -1, 0), 0);
    EXPECT_EQ(again.getDataPtr()->retVal, 0);
    EXPECT_EQ(again.getDataPtr()->newCopyId, prop.targetCopyId);
    ArchCopyMediaRefreshProp_t changed;
    ASSERT_EQ(hx.getMediaRefreshingProp(static_cast<int>(id), changed), 0);
    EXPECT_EQ(std::vector<long long>({changed.targetCopyId, changed.flags, changed.daysAfterWritten,
                                      changed.daysBeforeAged, changed.percentage}),
              std::vector<long long>({prop.targetCopyId, 1, 60, 14, 50}));
    EXPECT_EQ(count("archCopyMediaRefreshProp"), 1);
    EXPECT_EQ(count("archGroupCopy WHERE type = 5"), 1);
}

// A second copy of the policy gets a transitive copy of its own, with its
// settings and the precedence after the policy's last copy (policy 20's copy
// numbered 9 does not count); a later run for the first copy changes only its
// own settings.
TEST_F(TransitiveCopy, EachCopyGetsItsOwnTransitiveCopyWithItsSettings) {
    made(args("Primary"));
    const long long first = made(refreshed("Refreshed"));
    // Copy 4 is inserted directly, so nothing has made a transitive copy for it before the run
    // below. If precedence were taken over all policies, copy 9 of policy 20 would push the new
    // one to 10 instead of 5.
    sql("INSERT INTO archGroup (id, name) VALUES (20, 'Other');"
        "INSERT INTO archGroupCopy (archGroupId, copy, name) VALUES (20, 9, 'Ninth');"
        "INSERT INTO archGroupCopy (archGroupId, copy, name, flags, encType, encKeyLen, calendarId, startTime, endTime)"
        " VALUES (10, 4, 'Fourth', 33554433, 3, 256, 4, 1000, 2000)");
    const long long second = catalog.scalar("SELECT id FROM archGroupCopy WHERE name = 'Fourth'");
    // Only the days after written vary between runs, which makes 60 and 90 enough to tell whose
    // settings a row holds.
    auto run = [](long long copyId, int days) {
        ArchTransitiveCopyCreate create(nullptr);
        create.setValues(static_cast<int>(copyId), 1, days, 14, 50);
        EXPECT_EQ(getOneRow(create, false, -1, 0), 0);
        EXPECT_EQ(create.getDataPtr()->retVal, 0);
        return static_cast<long long>(create.getDataPtr()->newCopyId);
    };
    const long long target = run(second, 60);
    EXPECT_EQ(catalog.text("SELECT name FROM archGroupCopy WHERE id = " + std::to_string(target)),
              "MediaRefresh_" + std::to_string(second));
    // Flags, encryption, calendar and times must equal those of the source row, while precedence,
    // type and source are the transitive copy's own. The first element is spelled as a std::pair
    // because the list's element type is deduced from it.
    for (const auto& [column, value] :
         {std::pair{"archGroupId", 10LL}, {"copy", 5LL}, {"type", 5LL}, {"sourceCopyId", second},
          {"flags", 33554433LL}, {"encType", 3LL}, {"encKeyLen", 256LL}, {"calendarId", 4LL}, {"startTime", 1000LL},
          {"endTime", 2000LL}, {"isActive", 1LL}, {"nSiloStreams", 1LL}})
        EXPECT_EQ(copyColumn(target, column), value) << column;

    // This run must update the first copy's row and leave the 60 days of the second alone. Both
    // already have a transitive copy, so the count stays at two.
    run(first, 90);
    EXPECT_EQ(count("archCopyMediaRefreshProp WHERE daysAfterWritten = 60 AND copyId = " + std::to_string(second)), 1);
    EXPECT_EQ(count("archGroupCopy WHERE type = 5"), 2);
}

TEST_F(TransitiveCopy, TransitiveCopyFailuresRollTheCopyBack) {
    // The call itself fails here, and its code 2019 comes back as the status of the creation.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "archTransitiveCopyCreate");
    CreateArchGroupCopyArgs_t a = refreshed("Refreshed");
    CreateArchGroupCopyRet_t ret;
    EXPECT_EQ(create(a, ret), 2019u);
    EXPECT_TRUE(log.contains("Error creating transitive copy for new copy [Refreshed] of storage policy [Gold]"));
    EXPECT_EQ(count("archGroupCopy"), 0);

    // A procedure that reports an error code.
    const zk::db::ProcBody original =
        zk::db::replaceProcedure("archTransitiveCopyCreate", [](zk::db::ProcCall& call) {
            // The call succeeds but its row carries error 9 and no new copy id. The creation then
            // answers with status 2, and the 9 appears only in the log.
            call.yield({zk::db::DBValue(9LL), zk::db::DBValue(0LL)});
            return 0;
        });
    log.clear();
    EXPECT_EQ(create(a, ret), 2u);
    zk::db::replaceProcedure("archTransitiveCopyCreate", original);
    // The log writes the eight tabs escaped.
    EXPECT_TRUE(log.contains("Error [9] happened while creating transitive copy for new copy [Refreshed] of storage "
                             "policy [Gold]\\t\\t\\t\\t\\t\\t\\t\\t  CopyId [" + std::to_string(ret.archCopyId) +
                             "] MR_flags [11] MR_daysAfterWritten [30] MR_daysBeforeAged [7] MR_percentage [80]"));
    EXPECT_EQ(count("archGroupCopy"), 0);
}

TEST_F(TransitiveCopy, NoTransitiveCopyForAnUnknownCopy) {
    ArchTransitiveCopyCreate create(nullptr);
    create.setValues(404, 0, 0, 0, 0);
    ASSERT_EQ(getOneRow(create, false, -1, 0), 0);
    // An unknown copy is reported through retVal while the call still returns 0, and no settings
    // row is left behind.
    EXPECT_EQ(create.getDataPtr()->retVal, 1);
    EXPECT_EQ(count("archCopyMediaRefreshProp"), 0);
}

}  // namespace
