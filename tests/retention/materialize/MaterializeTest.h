#pragma once
// The fixture of the snapshot backup-copy picker tests: a fresh catalogue, the
// zone pinned to UTC unless a test pins another, a clock the test sets, the
// picker's hour stamps forgotten, captured log lines and events, and the rows
// a policy's snapshot jobs stand on.
#include <gtest/gtest.h>

#include <string>

#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/materialize/AMMaterializeSnapshotProp.h"
#include "tests/retention/PickerFixture.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace materializetest {

using zk::test::localText;
using zk::test::localTime;

constexpr int kPolicy = 10;
constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;
constexpr int kLastFull = 0x1000;

struct PropRow {
    int archGroupId = kPolicy;
    int enabled = 1;
    int type = kMonthly;
    int flags = 0;
    long long startTime = 0;
    int numPeriod = 1;
    int dayNumber = 1;
    long long currPeriodBegin = 0;
    long long currPeriodEnd = 0;
    int calendarId = 0;
    long long prevPeriodBegin = 0;
    long long nextPeriodEnd = 0;
};

class MaterializeTest : public zk::test::PickerFixture<AMMaterializeSnapshotProp> {
protected:
    void insertProp(const PropRow& r) const {
        insertRow("archMaterializeSnapshotProp", {{"archGroupId", r.archGroupId}, {"enabled", r.enabled},
                  {"type", r.type}, {"flags", r.flags}, {"startTime", r.startTime}, {"numPeriod", r.numPeriod},
                  {"dayNumber", r.dayNumber}, {"currPeriodBegin", r.currPeriodBegin},
                  {"currPeriodEnd", r.currPeriodEnd}, {"calendarId", r.calendarId},
                  {"prevPeriodBegin", r.prevPeriodBegin}, {"nextPeriodEnd", r.nextPeriodEnd}});
    }

    // A full snapshot backup of the subclient, in the given state.
    void insertSnapJob(int appId, int jobId, long long start, int status = 104, int policy = kPolicy) const {
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(appId) + ", 1, " + std::to_string(start) + ")");
        sql("INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, appId, archGrpId) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(status) + ", " + std::to_string(appId) + ", " +
            std::to_string(policy) + ")");
    }

    void insertSubclient(int appId, int policy = kPolicy) const {
        sql("INSERT INTO APP_Application (id, dataArchGrpID) VALUES (" + std::to_string(appId) + ", " +
            std::to_string(policy) + ")");
    }

    // The jobs of the policy's own subclients (below 600) picked for it
    // (waiting for their copy), by start, as dates "MM-DD".
    std::string pickedDates(int policy = kPolicy) const {
        return catalog.text(
            "SELECT COALESCE(group_concat(d, ' '), '') FROM (SELECT strftime('%m-%d', B.servStartDate, 'unixepoch') d"
            " FROM JMJobSnapshotStats S JOIN JMBkpStats B ON B.jobId = S.jobId AND B.quadrelId = S.quadrelId"
            " WHERE S.appId < 600 AND S.materializationStatus = 101 AND S.archGrpId = " +
            std::to_string(policy) + " ORDER BY B.servStartDate)");
    }

    long long stored(const char* column, int policy = kPolicy) const {
        return catalog.scalar(std::string("SELECT ") + column +
                              " FROM archMaterializeSnapshotProp WHERE archGroupId = " + std::to_string(policy));
    }

    zk::test::TimeZone zone{"UTC"};
    zk::log::Capture capture;
};

}  // namespace materializetest
