// The media refresh job's parameters: the job's copy replaced by its
// transitive copy, the copies of the copy-properties procedure with their
// refusals, and the job options that an auxiliary copy reads and this job
// does not.
#include <string>
#include <vector>

#include "platform/jobs/EvTask.h"
#include "tests/chunkhandlers/refresh/RefreshKit.h"

namespace refreshtest {
namespace {

using zk::db::DBRowValues;

constexpr int kPickLatestFullsOption = 0x17933A21;
const std::string kTag = "AMChunkRefreshHandler::getJobParameters";

// The lines of the tag and the untagged ones, without those of the job options.
std::vector<std::string> failureLines(const zk::log::Capture& capture) {
    std::vector<std::string> lines;
    for (const zk::log::Line& line : capture.lines())
        if ((line.tag == kTag || line.tag.empty()) && line.text.rfind("Job option: ", 0) != 0 &&
            line.text.rfind("Error. [task.", 0) != 0)
            lines.push_back(line.text);
    return lines;
}

inline Script g_properties;

// A copy-properties row: errorCode, id, names, policy, source copy, copy type
// and the rest zero.
DBRowValues propertiesRow(long long errorCode, long long id, long long srcCopyId, long long copyType = 5,
                          const std::string& copyName = "copy12") {
    DBRowValues row = {errorCode, id, std::string("SP1"), copyName, (long long)kPolicy, srcCopyId, 0LL, copyType};
    row.resize(22, 0LL);
    return row;
}

class JobParametersTest : public RefreshTest {
protected:
    JobParametersTest() { g_properties = {}; }

    zk::test::ProcedureStandIn properties{"archGetMediaRefreshCopyProperties", &scriptedBody<g_properties>};
};

TEST_F(JobParametersTest, AJobOnOneCopyWorksOnItsTransitiveCopy) {
    refreshJob(kSourceCopy);
    ASSERT_TRUE(EvTask::seedTaskOption(kRefreshJob, kPickLatestFullsOption, 1));
    g_properties.rows = {propertiesRow(0, kTransitiveCopy, kSourceCopy), propertiesRow(0, 13, -1, 1, "copy13")};
    RefreshHandler handler;
    ASSERT_TRUE(handler.getJobParameters(kRefreshJob));
    EXPECT_EQ(handler.jobCopy(), kTransitiveCopy);
    ASSERT_EQ(g_properties.calls.size(), 1u);
    EXPECT_EQ(g_properties.calls[0], (DBRowValues{(long long)kTransitiveCopy, (long long)kPolicy}));
    ASSERT_EQ(handler.copyInfoMap().size(), 2u);
    const auto& transitive = handler.copyInfoMap().at(kTransitiveCopy);
    EXPECT_EQ(transitive.srcCopyId, kSourceCopy);
    EXPECT_EQ(transitive.copyType, 5);
    EXPECT_EQ(transitive.copyName, "copy12");
    EXPECT_EQ(handler.copyInfoMap().at(13).srcCopyId, 0);  // below 1: no source copy
    EXPECT_FALSE(handler.picksLatestFulls());
    EXPECT_FALSE(capture.contains("Most Recent Full"));
    EXPECT_EQ(handler.deploymentOrder(), 2);  // foreign deployments first, as the platform's default says
}

TEST_F(JobParametersTest, AJobOnTheWholePolicyKeepsCopyZero) {
    refreshJob(0);
    g_properties.rows = {propertiesRow(0, kTransitiveCopy, kSourceCopy)};
    RefreshHandler handler;
    ASSERT_TRUE(handler.getJobParameters(kRefreshJob));
    EXPECT_EQ(handler.jobCopy(), 0);
    EXPECT_EQ(g_properties.calls[0], (DBRowValues{0LL, (long long)kPolicy}));
}

TEST_F(JobParametersTest, ACopyWithoutMediaRefreshFailsAsADatabaseError) {
    refreshJob(kPrimary);
    RefreshHandler handler;
    EXPECT_FALSE(handler.getJobParameters(kRefreshJob));
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(failureLines(capture).size(), 1u);
    EXPECT_TRUE(g_properties.calls.empty());
}

TEST_F(JobParametersTest, CopyPropertiesThatRefuseTheJob) {
    struct Case {
        const char* name;
        int jobCopy;
        std::vector<DBRowValues> rows;
        int failure;
        const char* line;  // null: no line of the tag or untagged
        int message;
        int errorCode;
    };
    const Case cases[] = {
        {"no copy", 0, {}, 0, "Media Refresh is not enabled for any copy of storage policy []", 0xD00007B, 0x10000004},
        {"copy not active", kSourceCopy, {propertiesRow(1, 0, 0)},
         0, "Job [950] is for copy [12][copy12] only but this copy is not active.", 0xD000045, 0},
        {"no active copy", 0, {propertiesRow(1, 0, 0)}, 0, "No active copy for storage policy [SP1]", 0xD000045, 0},
        {"copy gone", kSourceCopy, {propertiesRow(2, 0, 0)},
         0, "Job [950] is for Storage Policy [1] copy [12] only but this copy no longer exists.", 0xD000047, 0},
        {"other refusal after a copy", 0, {propertiesRow(0, kTransitiveCopy, kSourceCopy), propertiesRow(9, 0, 0)},
         0, nullptr, 0, 0},
        {"a database error", 0, {}, kHardError, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        refreshJob(c.jobCopy);
        g_properties.rows = c.rows;
        g_properties.failure = c.failure;
        RefreshHandler handler;
        handler.addMessageArg("stale");
        EXPECT_FALSE(handler.getJobParameters(kRefreshJob));
        EXPECT_EQ(handler.messageId(), c.message);
        // A pending reason set here carries no argument of an earlier one.
        EXPECT_EQ(handler.messageArgCount(), c.message ? 0u : 1u);
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        const std::vector<std::string> lines = failureLines(capture);
        if (!c.line) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            if (*c.line) {
                EXPECT_EQ(lines[0], c.line);
            }
        }
    }
}

}  // namespace
}  // namespace refreshtest
