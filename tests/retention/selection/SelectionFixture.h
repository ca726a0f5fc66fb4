#pragma once
// The fixture of the selection tests: a fresh catalogue with one storage
// policy (1) and its primary copy (10), the zone pinned to UTC, a clock the
// test sets, a run folder of its own (the machine-wide hour stamp lives
// there), log lines at debug level 3 captured, and the rows that copies and
// backups stand on. Stand-in bodies record their calls in a Script.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/retention/CopyRows.h"
#include "tests/retention/rules/PinnedTime.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"

namespace selectiontest {

using retention::test::localTime;
using zk::db::DBRowValues;

constexpr int kPolicy = 1;
constexpr int kPrimary = 10;
constexpr int kSync = 1, kSelective = 2;
constexpr int kDaily = 3;
constexpr int kLastFull = 0x1000, kWaitForPeriodEnd = 0x2000;

// What a stand-in body answers and what it was called with.
struct Script {
    std::vector<DBRowValues> rows;   // yielded on every call
    std::vector<DBRowValues> calls;  // the inputs of each call
    int failOnCall = 0;              // the call (from 1) that fails with failCode
    int failCode = 0;

    static int record(Script& s, zk::db::ProcCall& call) {
        s.calls.push_back(call.inputs());
        if (static_cast<int>(s.calls.size()) == s.failOnCall) {
            call.setError("stand-in failure");
            return s.failCode;
        }
        for (const DBRowValues& row : s.rows) call.yield(row);
        return 0;
    }
    long long input(size_t call, size_t i) const { return zk::db::asInt64(calls.at(call).at(i)); }
};

class SelectionTest : public zk::test::CatalogTest {
protected:
    SelectionTest() {
        char folder[] = "/tmp/selectionrunXXXXXX";
        m_runFolder = mkdtemp(folder);
        zk::settings::set("Platform", "RUN_DIR", m_runFolder);
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "3");
        zk::settings::resetOnceValues();
        exec("INSERT INTO archGroup (id, defaultCopy) VALUES (1, 10)");
        retention::test::insertCalendar(catalog, {});
        copy(kPrimary, kSync);
    }
    ~SelectionTest() override {
        zk::db::faults::clearAll();
        std::filesystem::remove_all(m_runFolder);
    }

    void exec(const std::string& sql) { ASSERT_EQ(catalog.exec(sql), 0) << sql; }

    void copy(int id, int type, int flags = 0, int source = 0, long long startTime = 0, int active = 1,
              int policy = kPolicy) {
        retention::test::insertCopy(catalog, {id, policy, type, flags, active, startTime, 1});
        exec("UPDATE archGroupCopy SET sourceCopyId = " + std::to_string(source) + " WHERE id = " + std::to_string(id));
    }

    // A daily calendar whose current period runs from b[2] to b[1]; b[0] ends
    // the next period and b[3] starts the previous one.
    void dailyCalendar(int copyId, const long long (&b)[4], int type = kDaily) {
        exec("INSERT INTO archSelectiveCopy VALUES (" + std::to_string(copyId) + ", " + std::to_string(type) +
             ", 1, 0, " + std::to_string(b[2]) + ", " + std::to_string(b[1]) + ", " + std::to_string(b[3]) + ", " +
             std::to_string(b[0]) + ")");
    }

    // A subclient that backs up to the policy.
    void subclient(int appId) {
        exec("INSERT INTO APP_Application (id, dataArchGrpID) VALUES (" + std::to_string(appId) + ", 1)");
    }

    // A backup of a subclient and its row on a copy (the primary by default).
    void backup(int jobId, int appId, long long start, int level = 1, int copyId = kPrimary, int dataType = 1) {
        const std::string job = std::to_string(jobId);
        exec("INSERT OR IGNORE INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servStartDate, dataArchGrpId) "
             "VALUES (" + job + ", 2, " + std::to_string(appId) + ", " + std::to_string(level) + ", " +
             std::to_string(start) + ", 1)");
        onCopy(jobId, appId, copyId, dataType);
    }
    void onCopy(int jobId, int appId, int copyId, int dataType = 1, int status = 100) {
        exec("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, appId, quadrelId) "
             "VALUES (" + std::to_string(jobId) + ", 1, " + std::to_string(copyId) + ", " + std::to_string(dataType) +
             ", " + std::to_string(status) + ", " + std::to_string(appId) + ", 2)");
    }

    // Marks the jobs to be copied to one copy of the policy.
    int mark(int copyId, int flags, DBtran* tran = nullptr) {
        return manager.updateAuxCopyPrune(kPolicy, copyId, flags, 1, tran);
    }

    // The jobs to be copied to a copy, in job order ("1,2").
    std::string toBeCopied(int copyId) const {
        return catalog.text(
            "SELECT group_concat(jobId) FROM (SELECT DISTINCT jobId FROM JMJobDataStats WHERE status = 101 "
            "AND archGrpCopyId = " +
            std::to_string(copyId) + " ORDER BY jobId)");
    }

    std::string m_runFolder;
    retention::test::PinnedTime time{"UTC", localTime(2026, 3, 2, 12)};
    zk::log::Capture capture;
    AuxCopyPruneManager manager;
};

}  // namespace selectiontest
