#pragma once
// The fixture of the deferred-catalog picker tests: a fresh catalogue, the
// zone pinned to UTC unless a test pins another, a clock the test sets, the
// hour stamps cleared, captured log lines, and the rows the picker reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/deferredcatalog/AMDeferredCatalogProp.h"
#include "tests/retention/PickerFixture.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace deferredtest {

using zk::test::localText;
using zk::test::localTime;

constexpr int kWeekly = 2, kDaily = 3, kMonthly = 4, kNthWeekday = 6, kHourly = 10;
constexpr int kLastFull = 0x1000;

struct PropertyRow {
    int archGroupId = 10;
    int enabled = 1;
    int type = kMonthly;
    int flags = 0;
    long long startTime = 0;
    int numPeriod = 1;
    int dayNumber = 1;
    long long currPeriodBegin = 0;
    long long currPeriodEnd = 0;
    long long prevPeriodBegin = 0;
    long long nextPeriodEnd = 0;
    int calendarId = 0;
    int sourceCopyId = 0;
};

class DeferredCatalogTest : public zk::test::PickerFixture<AMDeferredCatalogProp> {
protected:
    void insertProperty(const PropertyRow& r) const {
        insertRow("ArchDeferredCatalogProp", {{"archGroupId", r.archGroupId}, {"enabled", r.enabled}, {"type", r.type},
                  {"flags", r.flags}, {"startTime", r.startTime}, {"sourceCopyId", r.sourceCopyId},
                  {"numPeriod", r.numPeriod}, {"dayNumber", r.dayNumber}, {"currPeriodBegin", r.currPeriodBegin},
                  {"currPeriodEnd", r.currPeriodEnd}, {"prevPeriodBegin", r.prevPeriodBegin},
                  {"nextPeriodEnd", r.nextPeriodEnd}, {"calendarId", r.calendarId}});
    }

    // A snapshot full backup of a subclient waiting for its catalog in a policy.
    void insertJob(int jobId, int appId, long long start, int catalogStatus = 101, int policy = 10, int level = 1) {
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(appId) + ", " + std::to_string(level) + ", " +
            std::to_string(start) + ");"
            "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, appId, archGrpId) VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(catalogStatus) + ", " + std::to_string(appId) + ", " +
            std::to_string(policy) + ")");
    }

    // "jobId:catalogStatus" of every stats row, by job id.
    std::string jobStates() const {
        return catalog.text(
            "SELECT group_concat(jobId || ':' || catalogStatus, ' ') FROM"
            " (SELECT jobId, catalogStatus FROM JMJobSnapDeferredCatalogStats ORDER BY jobId)");
    }

    zk::test::TimeZone utc{"UTC"};
    zk::log::Capture capture;
};

}  // namespace deferredtest
