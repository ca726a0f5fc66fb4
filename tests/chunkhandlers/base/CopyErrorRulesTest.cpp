// A handler's rules of refusal for its copy-properties procedure: the rule of
// the row's error code says which line is logged and which pending reason is
// set; a code without a rule logs nothing.
#include <gtest/gtest.h>

#include <string>

#include "chunkhandlers/base/CopyPropertiesErrors.h"
#include "platform/log/EvDebug.h"
#include "platform/log/LogCapture.h"

namespace {

using amhx::chunkhandlers::CopyErrorLine;
using amhx::chunkhandlers::CopyErrorRule;

TEST(CopyErrorRules, TheRuleOfTheErrorCode) {
    const CopyErrorRule rules[] = {
        {1, CopyErrorLine::CopyInactive, 0x0D000100},
        {2, CopyErrorLine::CopyGone, 0x0D000101},
        {3, CopyErrorLine::NoActiveCopy, 0x0D000102},
        {4, CopyErrorLine::WrapperText, 0},
    };
    struct Case {
        int errorCode;
        int message;
        const char* line;  // null: nothing logged
    } const cases[] = {
        {1, 0x0D000100, "Job [70] is for copy [12][copy12] only but this copy is not active."},
        {2, 0x0D000101, "Job [70] is for Storage Policy [10] copy [12] only but this copy no longer exists."},
        {3, 0x0D000102, "No active copy for storage policy [SP10]"},
        {4, 0, "wrapper says no"},
        {9, 0, nullptr},
    };
    const std::string tag = "AMTest::copyProperties";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCode);
        zk::log::Capture log;
        EvDebug debug;
        EXPECT_EQ(amhx::chunkhandlers::reportCopyError(&debug, rules, c.errorCode,
                                                       {tag, 70, 10, 12, "SP10", "copy12", "wrapper says no"}),
                  c.message);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u);
        if (!c.line) continue;
        EXPECT_EQ(lines[0].tag, tag);
        EXPECT_EQ(lines[0].jobId, 70);
        EXPECT_EQ(lines[0].text, c.line);
    }
}

}  // namespace
