#pragma once
// The fixture of the mining picker tests: a fresh catalogue, the zone pinned
// to UTC, a clock the test sets, the picker's hour stamps forgotten, captured
// log lines, and the rows a mining subclient and its policy's full backups
// stand on.
#include <gtest/gtest.h>

#include <string>

#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/mining/AMMiningProp.h"
#include "tests/retention/PickerFixture.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace miningtest {

using zk::test::localText;
using zk::test::localTime;

constexpr int kPolicy = 10;
constexpr int kMiningApp = 900;
constexpr int kSubclient = 500;
constexpr int kMiningStatus = 0x80000;
constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;
constexpr int kLastFull = 0x1000, kWaitForPeriodEnd = 0x2000;

struct PropRow {
    int archGroupId = kPolicy;
    int enabled = 1;
    int type = kMonthly;
    int flags = 0;
    long long startTime = 0;
    int numPeriod = 1;
    int dayNumber = 1;
    long long prevPeriodBegin = 0;
    long long currPeriodBegin = 0;
    long long currPeriodEnd = 0;
    long long nextPeriodEnd = 0;
};

class MiningTest : public zk::test::PickerFixture<AMMiningProp> {
protected:
    void insertProp(const PropRow& r) const {
        insertRow("archGroupMiningProp", {{"archGroupId", r.archGroupId}, {"enabled", r.enabled}, {"type", r.type},
                  {"flags", r.flags}, {"startTime", r.startTime}, {"numPeriod", r.numPeriod},
                  {"dayNumber", r.dayNumber}, {"prevPeriodBegin", r.prevPeriodBegin},
                  {"currPeriodBegin", r.currPeriodBegin}, {"currPeriodEnd", r.currPeriodEnd},
                  {"nextPeriodEnd", r.nextPeriodEnd}});
    }

    // The monthly property of the example: day 1, the current period
    // February 2026.
    static PropRow february(int flags, int policy = kPolicy) {
        PropRow row;
        row.archGroupId = policy;
        row.flags = flags;
        row.prevPeriodBegin = localTime(2026, 1, 1);
        row.currPeriodBegin = localTime(2026, 2, 1);
        row.currPeriodEnd = localTime(2026, 3, 1);
        row.nextPeriodEnd = localTime(2026, 4, 1);
        return row;
    }

    void insertSubclient(int appId, int policy = kPolicy, int subclientStatus = 0) const {
        sql("INSERT INTO APP_Application (id, dataArchGrpID, subclientStatus) VALUES (" + std::to_string(appId) +
            ", " + std::to_string(policy) + ", " + std::to_string(subclientStatus) + ")");
    }

    // A backup of the subclient on the local deployment, a full unless told.
    void insertFull(int appId, int jobId, long long start, int level = 1) const {
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(appId) + ", " + std::to_string(level) + ", " +
            std::to_string(start) + ")");
    }

    // The jobs picked for the mining subclient, by start, as dates "MM-DD".
    std::string pickedDates(int miningApp = kMiningApp) const {
        return catalog.text(
            "SELECT COALESCE(group_concat(d, ' '), '') FROM (SELECT strftime('%m-%d', startDate, 'unixepoch') d"
            " FROM archMiningPickedJobs WHERE miningAppId = " +
            std::to_string(miningApp) + " ORDER BY startDate)");
    }

    long long stored(const char* column, int policy = kPolicy) const {
        return catalog.scalar(std::string("SELECT ") + column + " FROM archGroupMiningProp WHERE archGroupId = " +
                              std::to_string(policy));
    }

    zk::test::TimeZone zone{"UTC"};
    zk::log::Capture capture;
};

}  // namespace miningtest
