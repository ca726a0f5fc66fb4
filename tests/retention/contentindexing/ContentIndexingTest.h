#pragma once
// The fixture of the content-indexing picker tests: a fresh catalogue, the
// zone pinned to UTC, a clock the test sets, the picker's hour stamps
// forgotten, captured log lines, and the rows a policy's jobs stand on.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/contentindexing/AMContentIndexingProp.h"
#include "tests/retention/PickerFixture.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace contentindexingtest {

using zk::test::localTime;

constexpr int kPolicy = 10;
constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;
constexpr int kLastFull = 0x1000;

struct RuleRow {
    int archGroupId = kPolicy;
    int enabled = 1;
    int type = kMonthly;
    int flags = 0;
    long long startTime = 0;
    int numPeriod = 1;
    int dayNumber = 1;
    long long startPeriod = 0;
    long long nextPeriod = 0;
    int operationType = 1;
};

class ContentIndexingTest : public zk::test::PickerFixture<AMContentIndexingProp> {
protected:
    ~ContentIndexingTest() override { zk::db::faults::clearAll(); }

    void insertRule(const RuleRow& r) const {
        insertRow("archContentIndexingRules", {{"archGroupId", r.archGroupId}, {"enabled", r.enabled}, {"type", r.type},
                  {"flags", r.flags}, {"startTime", r.startTime}, {"numPeriod", r.numPeriod},
                  {"dayNumber", r.dayNumber}, {"startPeriod", r.startPeriod}, {"nextPeriod", r.nextPeriod},
                  {"operationType", r.operationType}});
    }

    void insertSubclient(int appId, int clientId, int policy = kPolicy) const {
        sql("INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (" + std::to_string(appId) + ", " +
            std::to_string(clientId) + ", " + std::to_string(policy) + ")");
    }

    // The data archive file of a backup job of the subclient (its id is the job's).
    void insertJobFile(int appId, int jobId, long long start, int level = 1, int flags = 0,
                       int policy = kPolicy) const {
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel)"
            " VALUES (" + std::to_string(jobId) + ", 'f', 2, " + std::to_string(policy) + ", " + std::to_string(flags) +
            ", " + std::to_string(appId) + ", 1, " + std::to_string(start) + ", " + std::to_string(jobId) + ", " +
            std::to_string(level) + ")");
    }

    // The jobs of the policy whose files carry the picked flag, by start, as dates "MM-DD".
    std::string pickedDates(int policy = kPolicy) const {
        return catalog.text(
            "SELECT COALESCE(group_concat(d, ' '), '') FROM (SELECT DISTINCT strftime('%m-%d', cTime, 'unixepoch') d,"
            " cTime FROM archFile WHERE (flags & 16) <> 0 AND archGroupId = " +
            std::to_string(policy) + " ORDER BY cTime)");
    }

    long long stored(const char* column, int policy = kPolicy, int operationType = 1) const {
        return catalog.scalar(std::string("SELECT ") + column + " FROM archContentIndexingRules WHERE archGroupId = " +
                              std::to_string(policy) + " AND operationType = " + std::to_string(operationType));
    }

    // True when a line under the tag holds the fragment.
    bool logged(const std::string& tag, const std::string& fragment) const {
        for (const zk::log::Line& line : capture.lines())
            if (line.tag == tag && line.text.find(fragment) != std::string::npos) return true;
        return false;
    }

    zk::test::TimeZone zone{"UTC"};
    zk::log::Capture capture;
};

}  // namespace contentindexingtest
