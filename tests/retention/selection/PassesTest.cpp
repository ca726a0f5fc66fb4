// The passes over many copies: the copy-level order of the catalogue, the
// hourly pass (which copies it marks and in which order, its failures, and
// the hour stamp shared by the processes of the machine), and the pass over
// every secondary copy.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "Db/Cursor/archCopyOrderByCopyLevel.h"
#include "Db/Proc/UpdateToBeCopiedJobs.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "retention/prune/AuxCopyPruneExports.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "tests/retention/selection/SelectionFixture.h"

namespace selectiontest {
namespace {

Script marking;
int markingStandIn(zk::db::ProcCall& call) { return Script::record(marking, call); }
int orderError5(zk::db::ProcCall& call) {
    DBRowValues row(zkfam::ArchCopyOrderByCopyLevel_columnCount, 0LL);
    row[zkfam::ArchCopyOrderByCopyLevel_col::copyId] = -5LL;
    call.yield(std::move(row));
    return 0;
}

const long long kOneDay[4] = {localTime(2026, 3, 4), localTime(2026, 3, 3), localTime(2026, 3, 2),
                              localTime(2026, 3, 1)};
const long long kTwoDays[4] = {localTime(2026, 3, 6), localTime(2026, 3, 4), localTime(2026, 3, 2),
                               localTime(2026, 2, 28)};

class Passes : public SelectionTest {
protected:
    Passes() { marking = Script(); }

    // Copy id and level of each row of the cursor.
    std::vector<std::pair<int, int>> order(int policy) {
        ArchCopyOrderByCopyLevel cursor(nullptr);
        cursor.setValues(policy);
        std::vector<std::pair<int, int>> rows;
        int fetched = 0;
        while (getNextRow(cursor, &fetched, -1, 0) == 0)
            rows.emplace_back(cursor.getDataPtr()->copyId, cursor.getDataPtr()->copyLevel);
        return rows;
    }

    std::vector<long long> marked() const {
        std::vector<long long> copies;
        for (size_t i = 0; i < marking.calls.size(); ++i) copies.push_back(marking.input(i, 1));
        return copies;
    }

    // A selective copy that the hourly pass marks.
    void markedCopy(int id, int source, int type = kDaily) {
        copy(id, kSelective, 0, source);
        dailyCalendar(id, kOneDay, type);
    }

    int hourly() { return manager.updateLastFullOfPeriod(zk::seams::nowSeconds()); }

    zk::test::ProcedureStandIn markingIn{"UpdateToBeCopiedJobs", &markingStandIn};
};

TEST_F(Passes, CopyLevelOrderPutsSourcesFirstAndLongerPeriodsFirst) {
    exec("INSERT INTO archGroup (id, defaultCopy) VALUES (2, 30)");
    copy(30, kSync, 0, 0, 0, 1, 2);
    copy(31, kSync, 0, 0, 0, 1, 2);
    copy(21, kSync, 0, kPrimary);
    copy(22, kSync, 0, 21);
    copy(23, kSync, 0, 22);
    copy(24, kSync, 0, 99);        // its source is gone
    copy(25, kSync, 0, 24);        // copies from a dropped copy
    copy(26, kSync, 0x80000, 23);  // stands on its own
    copy(29, kSync, 0x80000, 98);  // stands on its own, its source gone
    copy(32, kSync, 0x80000, 21);  // stands on its own while copies still wait for their levels
    copy(33, kSync, 1, 1);         // another flag, its source (copy 1) gone
    copy(34, kSync, 1, kPrimary);  // another flag, from the primary copy
    copy(35, kSync, 0x80000, kPrimary);  // stands on its own, and names the primary copy as its source
    copy(36, kSync, 1, 21);        // another flag, from copy 21
    copy(27, kSelective);
    dailyCalendar(27, kOneDay);
    copy(28, kSelective);
    dailyCalendar(28, kTwoDays);
    const std::vector<std::pair<int, int>> policy1 = {{28, 0}, {27, 0}, {21, 0}, {26, 0}, {29, 0}, {32, 0},
                                                      {34, 0}, {35, 0}, {22, 1}, {36, 1}, {23, 2}};
    std::vector<std::pair<int, int>> all = policy1;
    all.emplace_back(31, 0);
    EXPECT_EQ(order(0), all);
    EXPECT_EQ(order(1), all) << "1 or less: every policy";
    EXPECT_EQ(order(2), (std::vector<std::pair<int, int>>{{31, 0}}));
    EXPECT_EQ(order(0), all) << "the work table starts empty on every call";

    // Policy, flags, source, selection type and period of a copy without and
    // one with a calendar: a copy standing on its own keeps the source it names.
    std::map<int, std::string> details;
    ArchCopyOrderByCopyLevel cursor(nullptr);
    cursor.setValues(1);
    int fetched = 0;
    while (getNextRow(cursor, &fetched, -1, 0) == 0) {
        const ArchCopyOrderByCopyLevel_t& r = *cursor.getDataPtr();
        details[r.copyId] = std::to_string(r.archGroupId) + " " + std::to_string(r.flags) + " " +
                            std::to_string(r.sourceCopyId) + " " + std::to_string(r.selectionType) + " " +
                            std::to_string(r.startPeriod) + " " + std::to_string(r.nextPeriod);
    }
    const std::string policy = std::to_string(kPolicy) + " ";
    EXPECT_EQ(details[35], policy + "524288 " + std::to_string(kPrimary) + " -1 -1 -1");
    EXPECT_EQ(details[34], policy + "1 0 -1 -1 -1");
    EXPECT_EQ(details[27], policy + "0 0 " + std::to_string(kDaily) + " " + std::to_string(kOneDay[2]) + " " +
                               std::to_string(kOneDay[1]));
}

TEST_F(Passes, CycleOfSourceCopiesIsOneErrorRowAndMarksNothing) {
    exec("INSERT INTO archGroup (id, defaultCopy) VALUES (2, 30)");
    copy(30, kSync, 0, 0, 0, 1, 2);
    copy(41, kSync, 0, 42);
    copy(42, kSync, 0, 41);
    markedCopy(43, 0);
    exec("UPDATE archGroupCopy SET archGroupId = 2 WHERE id = 43");
    ASSERT_EQ(order(0).size(), 1u);
    EXPECT_EQ(order(0)[0].first, -1);
    EXPECT_EQ(hourly(), 1);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(capture.contains("updateToBeCopiedJobs failed because there are storage policy copies that have a "
                                 "circular dependency configured for the source copy"));

    zk::test::ProcedureStandIn otherError("archCopyOrderByCopyLevel", &orderError5);
    time.setNow(localTime(2026, 3, 2, 13));
    EXPECT_EQ(hourly(), 5);
    EXPECT_TRUE(capture.contains("updateToBeCopiedJobs failed because ArchCopyOrderByCopyLevel returned error [5]"));
}

TEST_F(Passes, HourlyPassMarksActiveSelectiveCopiesInLevelOrder) {
    markedCopy(53, kPrimary);
    markedCopy(52, 53);
    markedCopy(51, 52);
    copy(54, kSelective, 0, 0, 0, 0);  // inactive
    dailyCalendar(54, kOneDay);
    copy(55, kSelective, 0, 0, localTime(2026, 3, 3));  // starts after now
    dailyCalendar(55, kOneDay);
    copy(56, kSync);
    dailyCalendar(56, kOneDay);
    markedCopy(57, 0, 8);  // most recent
    markedCopy(58, 0, 9);  // manual
    copy(59, kSelective);  // no calendar
    EXPECT_EQ(hourly(), 0);
    EXPECT_EQ(marked(), (std::vector<long long>{53, 52, 51}));
    EXPECT_TRUE(capture.contains("Starting"));

    marking = Script();
    marking.failOnCall = 1;
    marking.failCode = 2001;
    time.setNow(localTime(2026, 3, 2, 13));
    EXPECT_EQ(hourly(), -1);
    EXPECT_EQ(marked(), (std::vector<long long>{53, 52, 51})) << "the copies after a failing one are marked";

    marking = Script();
    time.setNow(localTime(2026, 3, 2, 14));
    AMSelectiveCopy::updateAllPeriod(zk::seams::nowSeconds());  // this hour's refresh is done
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2001);
    EXPECT_EQ(hourly(), -1);
    EXPECT_EQ(marked(), (std::vector<long long>{53})) << "the copies read before the failure are marked";
    EXPECT_TRUE(capture.contains("updateToBeCopiedJobs failed. "));

    marking = Script();
    time.setNow(localTime(2026, 3, 2, 15));
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2);
    EXPECT_EQ(hourly(), -1);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(capture.contains("AMSelectiveCopy::updateAllPeriod returns failure, retCode[2]"));
}

// Copy 70 + t has selection type t: the calendars of periods are marked,
// most recent (8), manual (9) and the unused types 5 and 7 are not.
TEST_F(Passes, HourlyPassMarksTheCopiesOfEachPeriodSelectionType) {
    for (int type = 1; type <= 10; ++type) markedCopy(70 + type, 0, type);
    EXPECT_EQ(hourly(), 0);
    std::vector<long long> copies = marked();
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<long long>{71, 72, 73, 74, 76, 80}));
}

TEST_F(Passes, HourlyPassRunsOncePerClockHourOnTheMachine) {
    markedCopy(53, kPrimary);
    time.setNow(localTime(2026, 3, 2, 10, 59));
    EXPECT_EQ(hourly(), 0);
    time.setNow(localTime(2026, 3, 2, 10, 59) + 30);
    EXPECT_EQ(hourly(), 0);
    EXPECT_EQ(marking.calls.size(), 1u) << "the same hour";
    long long stamp = 0;
    ASSERT_EQ(ZKPlatformInfo().getLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", &stamp), 1);
    EXPECT_EQ(stamp, localTime(2026, 3, 2, 10));

    // Another process of the machine: it sees this hour's stamp, and this
    // process sees the stamp it writes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool skipped = hourly() == 0 && marking.calls.size() == 1;
        const bool stamped =
            ZKPlatformInfo().setLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", localTime(2026, 3, 2, 11)) != 0;
        _exit(skipped && stamped ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    time.setNow(localTime(2026, 3, 2, 11));
    EXPECT_EQ(hourly(), 0);
    EXPECT_EQ(marking.calls.size(), 1u) << "the other process took 11:00";
    time.setNow(localTime(2026, 3, 2, 12));
    EXPECT_EQ(hourly(), 0);
    EXPECT_EQ(marking.calls.size(), 2u);
}

TEST_F(Passes, WithoutAStampEveryCallRuns) {
    markedCopy(53, kPrimary);
    const std::string notAFolder = m_runFolder + "/file";
    std::ofstream(notAFolder) << "x";
    zk::settings::set("Platform", "RUN_DIR", notAFolder);
    EXPECT_EQ(hourly(), 0);
    EXPECT_EQ(hourly(), 0);
    EXPECT_EQ(marking.calls.size(), 2u);
    EXPECT_TRUE(capture.contains("Cannot set registry key for Copy"));
}

// Each pass marks all its copies as of one minute, however far the clock
// moves while it runs: the hourly pass as of the time it is given, the pass
// over every copy as of the clock when it begins.
TEST_F(Passes, APassMarksEveryCopyAsOfOneMinute) {
    markedCopy(53, kPrimary);
    markedCopy(52, 53);
    long long minute = 0;
    const struct {
        const char* name;
        std::function<int()> pass;
    } passes[] = {{"hourly", [&] { return manager.updateLastFullOfPeriod(minute); }},
                  {"every copy", [&] { return manager.updateToBeCopiedJobs(); }}};
    // The catalogue copies every job of a copy itself: the copies that copy
    // from it are marked at once (52 after 53), then again in their turn.
    DBRowValues copiedByCatalogue(zkfam::UpdateToBeCopiedJobs_columnCount, 0LL);
    copiedByCatalogue[zkfam::UpdateToBeCopiedJobs_col::r_rowsInserted] = 1LL;
    for (const auto& p : passes)
        for (const bool copied : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (copied ? ", copied by the catalogue" : ""));
            marking = Script();
            if (copied) marking.rows = {copiedByCatalogue};
            minute = localTime(2026, 3, 2, copied ? 13 : 12, 30);  // the hourly pass runs once an hour
            // A minute and a half later at each read, the first 20 seconds into the minute.
            const auto clock = std::make_shared<long long>(minute + 20 - 90);
            zk::seams::setWallClock([clock] { return *clock += 90; });
            EXPECT_EQ(p.pass(), 0);
            ASSERT_EQ(marking.calls.size(), copied ? 3u : 2u);
            for (size_t i = 0; i < marking.calls.size(); ++i) EXPECT_EQ(marking.input(i, 2), minute) << i;
        }
}

TEST_F(Passes, PassOverAllCopiesStopsAtTheFirstFailure) {
    EXPECT_EQ(CupdateToBeCopiedJobs(), 0) << "no secondary copy";
    EXPECT_TRUE(marked().empty());
    copy(61, kSync);
    copy(62, kSelective);            // without a calendar, still marked
    copy(63, 5);                     // not marked
    copy(64, kSync, 0x80000);        // stands on its own: not marked
    copy(65, kSync);
    exec("UPDATE archGroupCopy SET isSnapCopy = 1 WHERE id = 65");
    copy(66, kSync, 0, 61);
    copy(67, kSync, 0x1);            // another flag: marked
    EXPECT_EQ(CupdateToBeCopiedJobs(), 0);
    EXPECT_EQ(marked(), (std::vector<long long>{61, 62, 66, 67}));

    marking = Script();
    marking.failOnCall = 2;
    marking.failCode = 2001;
    EXPECT_EQ(manager.updateToBeCopiedJobs(), -1);
    EXPECT_EQ(marked(), (std::vector<long long>{61, 62}));

    marking = Script();
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2001);
    EXPECT_EQ(manager.updateToBeCopiedJobs(), -1);
    EXPECT_TRUE(capture.contains("updateToBeCopiedJobs failed. "));
}

}  // namespace
}  // namespace selectiontest
