#pragma once
// Backups of subclient 500 in two full cycles, and a stand-in for the cycle
// procedures that answers rows of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/BackupCycle.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace jobviews_test {

// The rows the stand-in procedures answer: job, application type, start date
// and flags; the other columns as the subclient 500 has them.
struct StandInRow {
    int jobId;
    int appType;
    int start;
    int flags;
};
inline std::vector<StandInRow> standInRows;

// Answers standInRows; with the retention end time column when Retained.
template <bool Retained>
int standInCycle(zk::db::ProcCall& call) {
    for (const StandInRow& r : standInRows) {
        zk::db::DBRowValues row;
        for (long long value : {r.jobId, 2, 500, r.appType, 4, 2, 0, r.start, r.start + 10, 0, 0, 1, 0, r.flags})
            row.emplace_back(value);
        if (Retained) row.emplace_back(0LL);
        call.yield(std::move(row));
    }
    return 0;
}

// Subclient 500 (application type 13 unless a test sets another):
//   cycle 1: job 1 full (start 100), job 2 level 2 (200), job 5 level 2 that
//            started with job 2 (200), job 3 level 2 (300);
//   cycle 2, its last: job 4 full (400), job 6 level 2 (500).
// Job 2 is held on copy 102 for two data types, until 2000 and 3000.
class CycleTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, opType, servStartDate, servEndDate,"
            " totalUncompBytes, totalCompBytes, status, bkpattributes) VALUES"
            " (1, 2, 500, 13, 1, 4, 100, 150, 1000, 500, 1, 0), (2, 2, 500, 13, 2, 4, 200, 250, 30, 20, 3, 64),"
            " (5, 2, 500, 13, 2, 4, 200, 260, 10, 5, 1, 0), (3, 2, 500, 13, 2, 4, 300, 350, 10, 5, 1, 0),"
            " (4, 2, 500, 13, 1, 4, 400, 450, 1000, 500, 1, 0), (6, 2, 500, 13, 2, 4, 500, 550, 10, 5, 1, 0)");
        sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, manualRetentionEndTime)"
            " VALUES (2, 2, 1, 102, 1, 2000), (2, 2, 1, 102, 2, 3000), (3, 2, 1, 103, 1, 9000)");
    }
    void appType(int type) { sql("UPDATE JMBkpStats SET appType = " + std::to_string(type)); }
    void level(int jobId, int level) {
        sql("UPDATE JMBkpStats SET bkpLevel = " + std::to_string(level) + " WHERE jobId = " + std::to_string(jobId));
    }
    // An archive file of the job of the given file type.
    void archiveFile(int id, int jobId, int fileType, int quadrelId = 2) {
        sql("INSERT INTO archFile (id, quadrelId, appId, jobId, fileType, name) VALUES (" + std::to_string(id) +
            ", " + std::to_string(quadrelId) + ", 500, " + std::to_string(jobId) + ", " + std::to_string(fileType) +
            ", 'af" + std::to_string(id) + "')");
    }
    static GetFullCycleByJobArgs_t args(uint64_t jobId, uint64_t copyId = 0, uint64_t cycleType = 0) {
        GetFullCycleByJobArgs_t a;
        a.jobId = jobId;
        a.copyId = copyId;
        a.cycleType = cycleType;
        return a;
    }
    // An element's fields but its retention end, in the record's order.
    static std::vector<int64_t> facts(const BackupCycleJobListEl_t& el) {
        return {el.jobId,   el.quadrelId, el.opType,      el.backupLevel, el.attributes, el.startDate,
                el.endDate, el.sizeOfApp, el.sizeOnMedia, el.status,      el.disabled,   el.flags};
    }
    static std::vector<int64_t> jobIds(const GetFullCycleByJobRet_t& cycle) {
        std::vector<int64_t> ids;
        for (const auto& el : cycle.jobs) ids.push_back(el.jobId);
        return ids;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

}  // namespace jobviews_test
