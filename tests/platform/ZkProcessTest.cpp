/*
 * Runs small real programs through ZkProcess::system and checks the result code, the captured
 * outputs and the time taken. The cases cover arguments, large input, the ways a program can end,
 * and programs that hang or ignore their input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/process/ZkProcess.h"

namespace {

TEST(ZkProcessTest, ArgumentsAreNeverReadByAShell) {
    std::string output;
    const std::string text = "a \"b\" $(touch /tmp/zkprocess-pwned); `id` | x > y";
    // A shell would expand or redirect parts of this text; echo must get it as one unchanged
    // argument.
    ASSERT_EQ(ZkProcess::system({"/bin/echo", text}, "", output, nullptr, 5000), 0);
    EXPECT_EQ(output, text + "\n");
}

TEST(ZkProcessTest, InputGoesToStandardInputAndBothOutputsAreKeptApart) {
    std::string output, errors;
    const std::string big(200000, 'k');  // more than a pipe holds at once
    // cat writes while it still reads, so the input has to be fed and the output drained in turn.
    // Finishing one before the other would block both sides.
    ASSERT_EQ(ZkProcess::system({"/bin/sh", "-c", "cat; echo oops >&2"}, big, output, &errors, 5000), 0);
    EXPECT_EQ(output, big);
    EXPECT_EQ(errors, "oops\n");
}

TEST(ZkProcessTest, ResultsOfEndings) {
    struct Case {
        std::vector<std::string> argv;
        int expected;
    };
    // A signal is reported the way shells do it: SIGTERM is 15, giving 143.
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 3"}, 3},
        {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/nonexistent/KMIPClient"}, ZkProcess::kCannotStart},
        {{}, ZkProcess::kCannotStart},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(ZkProcess::system(c.argv, "", output, nullptr, 5000), c.expected) << testing::PrintToString(c.argv);
    }
}

TEST(ZkProcessTest, AHungProgramAndWhatItStartedEndAtTheTimeOut) {
    struct Case {
        const char* script;
    };
    // Hung with its output open; and gone quiet after closing it, with a child left behind.
    const Case cases[] = {{"echo started; sleep 30"}, {"exec >/dev/null 2>&1; sleep 30 & sleep 30"}};
    for (const auto& c : cases) {
        std::string output;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ZkProcess::system({"/bin/sh", "-c", c.script}, "", output, nullptr, 300), ZkProcess::kTimedOut)
            << c.script;
        // Waiting for the sleeps to end would take 30 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.script;
    }
}

TEST(ZkProcessTest, AProgramThatDoesNotReadItsInputStillRuns) {
    std::string output;
    // The script closes its standard input, so writing to it fails with a broken pipe. That must
    // neither end the caller nor spoil the result.
    EXPECT_EQ(ZkProcess::system({"/bin/sh", "-c", "exec 0<&-; echo done"}, std::string(300000, 'x'), output,
                                nullptr, 5000),
              0);
    EXPECT_EQ(output, "done\n");
}

}  // namespace
