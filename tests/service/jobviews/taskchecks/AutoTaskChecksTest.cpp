// The checks whether an automatic auxiliary-copy or verification task has
// work: the hourly to-be-copied pass before the procedure, the time and task
// handed to it, the procedures' answers per copy, and how each check turns
// their codes into events and log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "service/jobviews/TaskCheckRecords.h"
#include "tests/retention/rules/PinnedTime.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::DBRowValues;
using zk::db::DBValue;

constexpr long long kMinute = 60;
constexpr long long kNoon = 1772452800;         // 2026-03-02 12:00:00 UTC
constexpr long long kNow = kNoon + 34 * kMinute + 56;  // 12:34:56
constexpr int kTask = 5;

// What the stand-ins saw, in order: "pass" for the hourly pass reading its copy
// order, "check <task> <time>" for a task procedure.
std::vector<std::string> g_trace;
// The one row the task stand-ins answer with (none when empty).
DBRowValues g_answer;

int orderStandIn(zk::db::ProcCall&) {
    g_trace.push_back("pass");
    return 0;
}

int taskStandIn(zk::db::ProcCall& call) {
    g_trace.push_back("check " + std::to_string(call.intInput(0)) + " " + std::to_string(call.intInput(1)));
    if (!g_answer.empty()) call.yield(g_answer);
    return 0;
}

struct Single {
    int result = 0;
    int group = 0;
    int copy = 0;
    bool needToRun = false;
};

class TaskChecks : public zk::test::CatalogTest {
protected:
    TaskChecks() {
        char folder[] = "/tmp/taskchecksXXXXXX";
        m_runFolder = mkdtemp(folder);
        zk::settings::set("Platform", "RUN_DIR", m_runFolder);
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "3");
        zk::settings::resetOnceValues();
        g_trace.clear();
        g_answer.clear();
    }
    ~TaskChecks() override {
        zk::db::faults::clearAll();
        std::filesystem::remove_all(m_runFolder);
    }


    Single single(int64_t task = kTask, int group = 77, int copy = 78) {
        Single s{0, group, copy, false};
        s.result = hx.doesAutoCopyTaskNeedToBeRun(task, s.group, s.copy, s.needToRun);
        return s;
    }

    // Each entry as "group/copy:event" (verification: "group/copy/store:event").
    std::string list(int64_t task = kTask, int* result = nullptr) {
        std::vector<DoesAutoCopyTaskNeedToBeRunHXRet_t> copies;
        const int rc = hx.doesAutoCopyTaskNeedToBeRun(task, copies);
        if (result) *result = rc;
        std::string text;
        for (const auto& c : copies)
            text += std::to_string(c.archGroupId) + "/" + std::to_string(c.archCopyId) + ":" +
                    std::to_string(c.eventId) + " ";
        return text;
    }
    std::string verify(int64_t task = kTask, int* result = nullptr) {
        std::vector<DoesAutoDDBVerifyTaskNeedToBeRunHXRet_t> copies;
        const int rc = hx.doesAutoDDBVerifyTaskNeedToBeRun(task, copies);
        if (result) *result = rc;
        std::string text;
        for (const auto& c : copies)
            text += std::to_string(c.archGroupId) + "/" + std::to_string(c.archCopyId) + "/" +
                    std::to_string(c.sidbStoreId) + ":" + std::to_string(c.eventId) + " ";
        return text;
    }

    std::string m_runFolder;
    retention::test::PinnedTime time{"UTC", kNow};
    zk::log::Capture capture;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(TaskChecks, HourlyPassRunsBeforeTheProcedureOncePerClockHour) {
    zk::test::ProcedureStandIn order("archCopyOrderByCopyLevel", &orderStandIn);
    zk::test::ProcedureStandIn singleProc("archAutoCopyTaskToBeRun", &taskStandIn);
    zk::test::ProcedureStandIn listProc("archAutoCopyTaskToBeRunEx", &taskStandIn);
    zk::test::ProcedureStandIn verifyProc("archAutoDDBVerifyTaskToBeRunEx", &taskStandIn);
    const std::string check = "check 5 " + std::to_string(kNow - 56);
    const std::vector<std::pair<const char*, std::function<void()>>> checks = {
        {"single", [&] { single(); }}, {"list", [&] { list(); }}, {"verify", [&] { verify(); }}};
    for (const auto& [name, run] : checks) {
        ASSERT_TRUE(ZKPlatformInfo().setLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", kNoon - 3600));
        g_trace.clear();
        time.setNow(kNow);
        run();
        time.setNow(kNow - 50);  // the same minute
        run();
        EXPECT_EQ(g_trace, (std::vector<std::string>{"pass", check, check})) << name;
        long long stamp = 0;
        ASSERT_TRUE(ZKPlatformInfo().getLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", &stamp));
        EXPECT_EQ(stamp, kNoon) << name;
    }

    // The next hour's first check runs the pass again, unless this machine ran it already.
    g_trace.clear();
    time.setNow(kNoon + 3600 + 5);
    single();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"pass", "check 5 " + std::to_string(kNoon + 3600)}));
    g_trace.clear();
    ASSERT_TRUE(ZKPlatformInfo().setLongLong("RuderAdurare", "nUpdateAuxCopyPruneTime", kNoon + 7200));
    time.setNow(kNoon + 7200 + 61);
    list();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"check 5 " + std::to_string(kNoon + 7260)}));
}

// Task 5 runs for the copies on the default auto-copy schedule (kind 1024):
// copy 11 has only copied jobs and one taken out of play, copy 12 a job to
// copy. Copy 13 is on another schedule; task 8's kind has no copy.
TEST_F(TaskChecks, ProceduresFindTheCopiesOfTheTaskWithJobsToCopy) {
    sql("INSERT INTO TM_Task (taskId, taskType) VALUES (5, 1024), (8, 128);"
        "INSERT INTO archGroup (id, name, defaultCopy) VALUES (1, 'SP1', 10);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (10, 1, 1, 'Primary'), (11, 1, 2, 'C11'),"
        " (12, 1, 3, 'C12'), (13, 1, 4, 'C13');"
        "INSERT INTO TM_DefaultScheduleEntity (scheduleKind, appId, copyId) VALUES (1024, 0, 12), (1024, 0, 11),"
        " (1024, 51, 0), (32, 0, 13);"
        "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, disabled, quadrelId) VALUES"
        " (1, 1, 12, 1, 102, 0, 2), (2, 1, 11, 1, 100, 0, 2), (3, 1, 11, 1, 101, 1, 2), (4, 1, 13, 1, 101, 0, 2);"
        "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (11, 1, 2), (12, 3, 2), (12, 2, 2)");
    const int noWork = ArchBaseError::getEventID(26);
    const std::string none = std::to_string(noWork);
    EXPECT_EQ(list(), "1/11:" + none + " 1/12:0 ");
    EXPECT_EQ(verify(), "1/11/1:" + none + " 1/12/2:0 1/12/3:0 ");
    Single s = single();
    EXPECT_TRUE(s.needToRun);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.group * 100 + s.copy, 112);

    sql("UPDATE JMJobDataStats SET disabled = 1 WHERE jobId = 1");
    s = single();
    EXPECT_FALSE(s.needToRun);
    EXPECT_EQ(s.result, noWork);
    EXPECT_EQ(s.group * 100 + s.copy, 111) << "the first copy when none has work";

    int result = -1;
    EXPECT_EQ(list(8, &result), "");
    EXPECT_EQ(result, 0);
    s = single(8);
    EXPECT_FALSE(s.needToRun);
    EXPECT_EQ(s.result, ArchBaseError::getEventID(9)) << "a task without copies";
    EXPECT_EQ(s.group + s.copy, 0);
    EXPECT_FALSE(capture.contains("Unexpected error code"));

    sql("UPDATE JMJobDataStats SET status = 103, disabled = 2 WHERE jobId = 3");
    EXPECT_EQ(list(), "1/11:0 1/12:" + none + " ") << "a job being copied, with a disabled bit other than 1";
}

// The task's copies are those on its own schedule kind, the placeholder copy
// 0 never among them, even with a store; copy 1 has a job waiting in state
// 101, copy 14 (of policy 2) one in state 104 only; copy 16 has a store but is
// on another schedule. Policies 1, 2 and 3 name each copy once.
TEST_F(TaskChecks, ATaskTakesItsOwnScheduleCopiesAndOnlyTheirWaitingJobs) {
    sql("INSERT INTO TM_Task (taskId, taskType) VALUES (5, 1024);"
        "INSERT INTO archGroup (id, name) VALUES (1, 'SP1'), (2, 'SP2'), (3, 'SP3');"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (0, 0, 0, 'placeholder'), (1, 1, 1, 'C1'),"
        " (14, 2, 1, 'C14'), (16, 1, 2, 'C16');"
        "INSERT INTO TM_DefaultScheduleEntity (scheduleKind, appId, copyId) VALUES (1024, 0, 14), (1024, 51, 0),"
        " (1024, 0, 1), (32, 0, 16);"
        "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, disabled, quadrelId) VALUES"
        " (1, 1, 1, 1, 101, 0, 2), (2, 2, 14, 1, 104, 0, 2);"
        "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (0, 6, 2), (1, 7, 2), (14, 8, 2),"
        " (16, 9, 2)");
    const std::string none = std::to_string(ArchBaseError::getEventID(26));
    EXPECT_EQ(list(), "1/1:0 2/14:" + none + " ");
    EXPECT_EQ(verify(), "1/1/7:0 2/14/8:" + none + " ");
    Single s = single();
    EXPECT_TRUE(s.needToRun);
    EXPECT_EQ(s.group * 100 + s.copy, 101);

    sql("UPDATE JMJobDataStats SET disabled = 1 WHERE jobId = 1");
    s = single();
    EXPECT_FALSE(s.needToRun) << "a job in state 104 is no work";
    EXPECT_EQ(s.group * 100 + s.copy, 101) << "the first copy of the task, not the placeholder";
}

// Each check's treatment of a code: the result (single form) or the entry's
// event, and its log line: "error" logs the code's text at level 1,
// "unexpected" the code and the task, "-" nothing.
TEST_F(TaskChecks, ErrorCodesBecomeEventsLoggedAsEachCheckExpects) {
    zk::test::ProcedureStandIn singleProc("archAutoCopyTaskToBeRun", &taskStandIn);
    zk::test::ProcedureStandIn listProc("archAutoCopyTaskToBeRunEx", &taskStandIn);
    zk::test::ProcedureStandIn verifyProc("archAutoDDBVerifyTaskToBeRunEx", &taskStandIn);
    const struct Case {
        int code;
        const char* singleLog;
        const char* listLog;
        const char* verifyLog;
    } cases[] = {
        {0, "-", "-", "-"},
        {8, "error", "error", "unexpected"},
        {12, "error", "error", "unexpected"},
        {13, "error", "error", "unexpected"},
        {14, "error", "error", "unexpected"},
        {15, "error", "error", "unexpected"},
        {9, "-", "-", "unexpected"},
        {16, "-", "-", "unexpected"},
        {31, "-", "-", "unexpected"},
        {37, "-", "-", "unexpected"},
        {26, "-", "-", "-"},
        {27, "-", "-", "-"},
        {38, "-", "-", "-"},
        {3, "-", "unexpected", "unexpected"},
        {-4, "-", "unexpected", "unexpected"},
        {163, "-", "unexpected", "-"},
        {164, "-", "unexpected", "-"},
        {165, "-", "unexpected", "-"},
        {232, "-", "unexpected", "-"},
        {233, "-", "unexpected", "-"},
        {234, "-", "unexpected", "-"},
    };
    const auto logged = [&](const Case& c) {
        const std::string text = "Archive manager error [" + std::to_string(c.code) + "]";
        if (capture.contains("Error: " + text)) return std::string("error");
        if (capture.contains("Unexpected error code [" + std::to_string(c.code) + "] for task [5]."))
            return std::string("unexpected");
        return std::string("-");
    };
    for (const Case& c : cases) {
        const int event = c.code == 0 ? 0 : ArchBaseError::getEventID(c.code);
        const std::string eventText = std::to_string(event);
        g_answer = {DBValue(3LL), DBValue(31LL), DBValue(static_cast<long long>(c.code)), DBValue(std::string("SP3")),
                    DBValue(std::string("C31"))};
        capture.clear();
        const Single s = single();
        EXPECT_EQ(s.result, event) << c.code;
        EXPECT_EQ(s.needToRun, c.code == 0) << c.code;
        EXPECT_EQ(s.group * 100 + s.copy, 331) << c.code;
        EXPECT_EQ(logged(c), c.singleLog) << c.code;

        capture.clear();
        EXPECT_EQ(list(), "3/31:" + eventText + " ") << c.code;
        EXPECT_EQ(logged(c), c.listLog) << c.code;

        g_answer = {DBValue(3LL), DBValue(31LL), DBValue(7LL), DBValue(static_cast<long long>(c.code))};
        capture.clear();
        EXPECT_EQ(verify(), "3/31/7:" + eventText + " ") << c.code;
        EXPECT_EQ(logged(c), c.verifyLog) << c.code;
    }
}

TEST_F(TaskChecks, SingleFormWithoutRowRunsAndKeepsTheCallersIds) {
    zk::test::ProcedureStandIn singleProc("archAutoCopyTaskToBeRun", &taskStandIn);
    const Single s = single(kTask, 41, 42);
    EXPECT_TRUE(s.needToRun);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.group * 100 + s.copy, 4142);
}

// A failed fetch answers the event of the database error; the list forms
// keep what the caller's list held.
TEST_F(TaskChecks, FailedFetchAnswersTheDatabaseErrorEvent) {
    const int dbError = ArchBaseError::getEventID(2);
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archAutoCopyTaskToBeRun");
    Single s = single();
    EXPECT_EQ(s.result, dbError);
    EXPECT_FALSE(s.needToRun);
    EXPECT_EQ(s.group * 100 + s.copy, 7778);

    std::vector<DoesAutoCopyTaskNeedToBeRunHXRet_t> copies{{1, 2, 3}};
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archAutoCopyTaskToBeRunEx");
    EXPECT_EQ(hx.doesAutoCopyTaskNeedToBeRun(kTask, copies), dbError);
    EXPECT_EQ(copies.size(), 1u);
    std::vector<DoesAutoDDBVerifyTaskNeedToBeRunHXRet_t> stores{{1, 2, 3, 4}};
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archAutoDDBVerifyTaskToBeRunEx");
    EXPECT_EQ(hx.doesAutoDDBVerifyTaskNeedToBeRun(kTask, stores), dbError);
    EXPECT_EQ(stores.size(), 1u);
    EXPECT_FALSE(capture.contains("Unexpected error code"));
}

// A task id beyond 32 bits names no task: never the task of its low half,
// which here has work.
TEST_F(TaskChecks, WideTaskIdNamesNoTask) {
    zk::test::ProcedureStandIn singleProc("archAutoCopyTaskToBeRun", &taskStandIn);
    zk::test::ProcedureStandIn listProc("archAutoCopyTaskToBeRunEx", &taskStandIn);
    zk::test::ProcedureStandIn verifyProc("archAutoDDBVerifyTaskToBeRunEx", &taskStandIn);
    const int64_t wide = (int64_t{1} << 32) + kTask;
    const Single s = single(wide);
    EXPECT_FALSE(s.needToRun);
    EXPECT_EQ(s.result, ArchBaseError::getEventID(9));
    int result = -1;
    EXPECT_EQ(list(wide, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(verify(wide, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_trace.size(), 0u) << "no procedure is asked";
    EXPECT_TRUE(capture.contains("Task id [4294967301] names no task."));
}

}  // namespace
