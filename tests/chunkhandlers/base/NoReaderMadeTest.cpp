// What a handler says when its creating procedure gave no reader: the job's
// reader limit when the rows said so, else that there is no data to copy.
#include <gtest/gtest.h>

#include "chunkhandlers/base/ReaderCreation.h"
#include "platform/log/EvDebug.h"

namespace {

TEST(NoReaderMade, ReaderLimitOrNoData) {
    struct Case {
        const char* name;
        int errorCode;  // what the rows left
        int pendingReason, wantErrorCode;
    } const cases[] = {
        {"the job's reader limit", 20054, 0x3E0005DA, 20054},
        {"no data", 0, 31, 31},
        {"another error", 7, 31, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchBaseError errors;
        errors.setErrorCode(c.errorCode);
        EvMessageContainer messages;
        messages << "stale";
        EvDebug log;
        reportNoReaderMade(errors, messages, log, 70);
        EXPECT_EQ(messages.GetMessageID(), c.pendingReason);
        EXPECT_TRUE(messages.arguments().empty());  // nothing of an earlier reason stays
        EXPECT_EQ(errors.getErrorCode(), c.wantErrorCode);
    }
}

}  // namespace
