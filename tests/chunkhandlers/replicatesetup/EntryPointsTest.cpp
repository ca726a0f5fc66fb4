// The job manager's and the coordinator's question whether a further stream
// reader may start: the status codes and results for the scripted answers of
// the reader check and the completion check.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/chunkhandlers/replicatesetup/SetupHandler.h"
#include "tests/support/TestCatalog.h"

namespace replicatetest {
namespace {

constexpr int kUntouched = -7;

// Handlers read their settings from the catalogue when made.
class EntryPoints : public zk::test::CatalogTest {};

struct Case {
    const char* name;
    bool flag;                  // resetPartialChunks, or doCompletionCheck
    std::vector<bool> readers;  // the reader check's answers, in order
    bool completionWorks;
    int completionStatus;
    bool result;  // what the entry point gives
    int status;
    int readerCalls;
    int completionCalls;
};

// ask(handler, flag, status) calls the entry point; a completion check it
// makes must have been asked to reset partial chunks when resets is set, and
// always to repopulate first.
template <class Ask>
void runCases(const std::vector<Case>& cases, bool resets, Ask ask) {
    for (const Case& c : cases) {
        SetupHandler handler;
        handler.readerAnswers = c.readers;
        handler.completionWorks = c.completionWorks;
        handler.completionStatus = c.completionStatus;
        int status = kUntouched;
        EXPECT_EQ(ask(handler, c.flag, status), c.result) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(handler.readerCalls, c.readerCalls) << c.name;
        EXPECT_EQ(handler.completionCalls, c.completionCalls) << c.name;
        if (handler.completionCalls == 0) continue;
        EXPECT_EQ(handler.completionReset, resets) << c.name;
        EXPECT_TRUE(handler.completionRepopulate) << c.name;
    }
}

TEST_F(EntryPoints, JobManagerForm) {
    runCases(
        {
            {"no reader", false, {false}, true, 0, false, 2, 1, 0},
            {"a reader", false, {true}, true, 0, true, 8, 1, 0},
            {"completion check fails", true, {}, false, 0, false, 1, 0, 1},
            {"work remains, no reader now", true, {false}, true, 3, true, 3, 1, 1},
            {"work remains, a reader", true, {true}, true, 3, true, 8, 1, 1},
            {"job complete", true, {}, true, 4, true, 4, 0, 1},
            {"another status", true, {}, true, 6, true, 6, 0, 1},
        },
        true,
        [](SetupHandler& h, bool reset, int& status) { return h.isNewStreamReaderPossibleForJM(900, reset, status); });
}

TEST_F(EntryPoints, CoordinatorForm) {
    runCases(
        {
            {"a reader", true, {true}, true, 0, true, kUntouched, 1, 0},
            {"no reader, no check", false, {false}, true, 0, false, 2, 1, 0},
            {"completion check fails", true, {false}, false, 0, false, 1, 1, 1},
            {"work remains, the retry finds a reader", true, {false, true}, true, 3, true, 0, 2, 1},
            {"work remains, the retry finds none", true, {false, false}, true, 3, false, 3, 2, 1},
            {"job complete", true, {false}, true, 4, true, 4, 1, 1},
            {"another status", true, {false}, true, 6, false, 6, 1, 1},
        },
        false,
        [](SetupHandler& h, bool check, int& status) {
            return h.isNewStreamReaderPossibleForCoordinator(900, check, status, 0);
        });
}

// A job id too wide for a job column names no job: no reader and no
// completion check, whatever the scripted answers, never an answer for the
// job of its low half.
TEST_F(EntryPoints, AJobIdTooWideForItsColumnHasNoReader) {
    constexpr long long kWideJob = 0x100000000LL + 900;
    using Ask = bool (*)(SetupHandler&, bool, int&);
    const Ask forms[] = {
        [](SetupHandler& h, bool reset, int& status) {
            return h.isNewStreamReaderPossibleForJM(kWideJob, reset, status);
        },
        [](SetupHandler& h, bool check, int& status) {
            return h.isNewStreamReaderPossibleForCoordinator(kWideJob, check, status, 0);
        },
    };
    for (const Ask ask : forms) {
        for (const bool flag : {false, true}) {
            SetupHandler handler;
            handler.readerAnswers = {true, true};
            handler.completionStatus = 4;
            int status = kUntouched;
            EXPECT_FALSE(ask(handler, flag, status)) << flag;
            EXPECT_EQ(status, 2) << flag;
            EXPECT_EQ(handler.readerCalls, 0) << flag;
            EXPECT_EQ(handler.completionCalls, 0) << flag;
        }
    }
}

// A job id from 2^31 to 2^32 - 1 is the negative number its column holds:
// the reader check is asked for that job, in both forms.
TEST_F(EntryPoints, AJobIdFrom2To31IsTheNegativeJobItsColumnHolds) {
    constexpr long long kJobOfUpperHalf = 0x80000000LL + 900;
    SetupHandler jobManager, coordinator;
    jobManager.readerAnswers = coordinator.readerAnswers = {true};
    int status = kUntouched;
    EXPECT_TRUE(jobManager.isNewStreamReaderPossibleForJM(kJobOfUpperHalf, false, status));
    EXPECT_EQ(status, 8);
    EXPECT_TRUE(coordinator.isNewStreamReaderPossibleForCoordinator(kJobOfUpperHalf, false, status, 0));
    EXPECT_EQ(jobManager.readerJobs, std::vector<int>{INT32_MIN + 900});
    EXPECT_EQ(coordinator.readerJobs, std::vector<int>{INT32_MIN + 900});
}

}  // namespace
}  // namespace replicatetest
