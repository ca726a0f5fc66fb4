// The status of a job whose work lies in its own work rows, as the handler
// takes its status procedure's answer: a failed call or an error code is a
// catalogue failure, and a finished job that skipped aged data says so.
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/db/DBResult.h"
#include "platform/log/LogCapture.h"
#include "tests/chunkhandlers/base/TestChunkHandler.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::test::TestChunkHandler;

constexpr int kJob = 7;
constexpr int kUnset = -1;

class WorkJobStatus : public zk::test::CatalogTest {
protected:
    zk::log::Capture log;
};

TEST_F(WorkJobStatus, AnswerOfTheStatusProcedure) {
    struct Case {
        const char* name;
        TestChunkHandler::WorkJobStatusAnswer answer;
        std::initializer_list<int> finished;
        bool want;
        int status, errorCode, pendingReason;
        bool agedEvent;
    } const cases[] = {
        {"failed call", {zk::db::DB_BUSY, "busy", 0, 6, 2}, {6}, false, kUnset, 0x10000002, 0x0D00003F, false},
        {"error code", {zk::db::DB_OK, "", 3, 6, 2}, {6}, false, kUnset, 0x10000002, 0x0D00003F, false},
        {"finished after skipping aged data", {zk::db::DB_OK, "", 0, 6, 2}, {6}, true, 6, 0, 0x0D0000B1, true},
        {"finished without skipping", {zk::db::DB_OK, "", 0, 6, 0}, {6}, true, 6, 0, 0, false},
        {"running after skipping", {zk::db::DB_OK, "", 0, 1, 2}, {6}, true, 1, 0, 0, false},
        {"finished as the handler says", {zk::db::DB_OK, "", 0, 3, 1}, {3, 4}, true, 3, 0, 0x0D0000B1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        TestChunkHandler handler;
        handler.m_jobId = kJob;
        handler.m_messageContainer << "stale";
        int status = kUnset;
        EXPECT_EQ(handler.takeWorkJobStatus("AMTest::status", "archTestStatus", c.answer, status, c.finished), c.want);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.m_messageContainer.GetMessageID(), c.pendingReason);
        // A pending reason set here carries no argument of an earlier one.
        EXPECT_EQ(handler.m_messageContainer.arguments().size(), c.pendingReason ? 0u : 1u);
        const auto events = log.events();
        ASSERT_EQ(events.size(), c.agedEvent ? 1u : 0u);
        if (!c.agedEvent) continue;
        EXPECT_EQ(events[0].severity, "Critical");
        EXPECT_EQ(events[0].messageId, 0x0D0000B1);
        EXPECT_EQ(events[0].jobId, kJob);
        EXPECT_EQ(events[0].flags, 256);
    }
}

}  // namespace
