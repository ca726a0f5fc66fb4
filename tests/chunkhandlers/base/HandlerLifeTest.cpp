// A chunk handler's life as the controller drives the base: the settings read
// at construction, initialize with the job parameters of the job's task,
// assignment and the log sink, and what the base answers for the operations a
// derived handler may leave to it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/LogCapture.h"
#include "tests/chunkhandlers/base/TestChunkHandler.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::test::TestChunkHandler;

constexpr int kJob = 4711;
// A case that stores this option above 0 wants 0 threads, whatever kMaxThreads holds.
constexpr int kAllowMaxThreads = 0x422394A2;
constexpr int kMaxThreads = 0x7D787447;

// gtest builds a fresh fixture for each test. As a member, log is in place before a test
// constructs its first handler, so lines logged by the constructor are captured too.
class HandlerLife : public zk::test::CatalogTest {
protected:
    void setting(const char* name, int value) {
        ASSERT_EQ(catalog.exec(std::string("INSERT INTO MMConfigs (name, value) VALUES ('") + name + "', " +
                               std::to_string(value) + ")"),
                  0);
    }
    // Seeds kJob only. The value is long long so that a test can store numbers wider than 32 bits.
    static void option(int optionId, long long value) { ASSERT_TRUE(EvTask::seedTaskOption(kJob, optionId, value)); }

    zk::log::Capture log;
};

TEST_F(HandlerLife, ConstructionTakesStoredSettingsAsTheyStand) {
    struct Case {
        const char* name;
        std::optional<int> segment, timeout;
        bool failFirstRead;
        int wantSegment, wantTimeout;
    };
    // A missing row gives 2 for the segment and 300 for the timeout, while a stored 0 or negative
    // number is taken without a range check.
    const Case cases[] = {
        {"no rows", {}, {}, false, 2, 300},
        {"stored values", 8, 900, false, 8, 900},
        {"zero taken", 0, 0, false, 0, 0},
        {"negative taken", -4, -1, false, -4, -1},
        {"unreadable segment row", 8, 900, true, 2, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM MMConfigs"), 0);
        if (c.segment) setting("MMS2_CONFIG_AUXCOPY_DYNAMIC_STREAM_ALLOCATION_SEGMENT", *c.segment);
        if (c.timeout) setting("MMS2_CONFIG_QUERY_TIMEOUT_FOR_PROCS_SEC", *c.timeout);
        // Injected after the inserts and just before construction, so the fetch that fails is the
        // constructor's first. That one is the segment's: the case stores 8 yet wants 2, while the
        // timeout still arrives as 900. A failed read costs only its own setting.
        if (c.failFirstRead) zk::db::faults::injectNext(zk::db::faults::Point::Fetch, zk::db::DB_BUSY);
        TestChunkHandler handler;
        EXPECT_EQ(handler.m_minSegmentGB, c.wantSegment);
        EXPECT_EQ(handler.getQueryTimeout(), c.wantTimeout);
        zk::db::faults::clearAll();
    }
    // One capture spans all the cases, so the unreadable row also has to fall back to 2 without a
    // log line.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(HandlerLife, FreshHandlerHoldsItsInitialValues) {
    TestChunkHandler handler;
    EXPECT_STREQ(handler.getClassName(), "AMChunkHandler");
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_EQ(handler.m_quadrelId, 2);
    EXPECT_EQ(handler.m_opType, ZKOpType{13});
    EXPECT_EQ(handler.m_archGroupId, 0);
    EXPECT_EQ(handler.m_archCopyId, 0);
    EXPECT_EQ(handler.m_jobId, 0);
    EXPECT_EQ(handler.m_maxConcurrentThreads, 0);
    EXPECT_EQ(handler.m_messageContainer.GetMessageID(), 0);
    EXPECT_FALSE(handler.isChunksInserted());
    EXPECT_FALSE(handler.getMoreBatchesToPopulate());
    EXPECT_FALSE(handler.m_baseInitialized);
    EXPECT_EQ(handler.getDestCopiesToBatchFurther().messageType(), VLMessageBase::FieldId(10, 129));
    // The sink starts as the address of the handler's own member, which is why assignment cannot
    // simply copy the pointer.
    EXPECT_EQ(handler.getDebugHandler(), &handler.m_event);
}

TEST_F(HandlerLife, InitializeStoresTheJobAndReadsItsParametersThroughTheDerivedHandler) {
    ASSERT_TRUE(EvTask::seedTaskPolicy(kJob, 31, 32));
    // A sequence number wider than 32 bits is kept whole.
    option(AMChunkHandler::kSequenceNumberOption, (1LL << 32) + 77);
    TestChunkHandler handler;
    EXPECT_TRUE(handler.initialize(kJob, 5, 6, ZKOpType{37}, true));
    // Counted in TestChunkHandler's override, so 1 means that initialize made the virtual call
    // once and did not go straight to the base version.
    EXPECT_EQ(handler.parameterReads, 1);
    EXPECT_EQ(handler.lastParameterJob, kJob);
    EXPECT_EQ(handler.m_jobId, kJob);
    EXPECT_EQ(handler.m_initArg2, 5);
    EXPECT_EQ(handler.m_initArg3, 6);
    EXPECT_EQ(handler.m_opType, ZKOpType{37});
    EXPECT_EQ(handler.m_archGroupId, 31);
    EXPECT_EQ(handler.m_archCopyId, 32);
    EXPECT_EQ(handler.m_guiSequenceNumber, (1LL << 32) + 77);

    handler.parametersResult = false;  // the derived handler's answer is initialize's
    // Nothing is seeded for kJob + 1, and the same handler still holds 31 and 32. The zeros below
    // show that initialize replaces the ids of the previous job even when it answers false.
    EXPECT_FALSE(handler.initialize(kJob + 1, 0, 0, ZKOpType{37}, false));
    EXPECT_EQ(handler.lastParameterJob, kJob + 1);
    EXPECT_EQ(handler.m_archGroupId, 0);  // a task without policy and copy
    EXPECT_EQ(handler.m_archCopyId, 0);

    // A policy and copy too wide for their columns are none, never 31 and 32.
    ASSERT_TRUE(EvTask::seedTaskPolicy(kJob + 2, (1LL << 32) + 31, (1LL << 32) + 32));
    handler.initialize(kJob + 2, 0, 0, ZKOpType{37}, false);
    EXPECT_EQ(handler.m_archGroupId, 0);
    EXPECT_EQ(handler.m_archCopyId, 0);
}

// The thread options are read from an administrative task only; a read counts
// when the option is there and above 0 as a signed number. Each option has a
// twin one higher for the same job id in deployment 1, ahead in the key, never read.
TEST_F(HandlerLife, ThreadOptionsOfTheTask) {
    // The cases that take an option want 0, 7 or 8, so a 5 afterwards means the field was left
    // alone.
    constexpr int kEarlier = 5;  // what the handler held before
    struct Case {
        const char* name;
        int opType;
        std::optional<long long> allowMax, max;
        int want;
    };
    // An option at 0 or below counts as absent, and the handler goes on to the other option or
    // keeps what it held. 0x100000007 is 2^32 + 7 and comes out as 7.
    const Case cases[] = {
        {"no options", 37, {}, {}, kEarlier},
        {"allow the maximum", 37, 1, {}, 0},
        {"allow the maximum wins over a maximum", 37, 1, 8, 0},
        {"a maximum", 37, {}, 8, 8},
        {"allow the maximum at 0 is not set", 37, 0, 8, 8},
        {"a maximum of 0 is not set", 37, {}, 0, kEarlier},
        {"a negative maximum is not set", 37, {}, -3, kEarlier},
        {"the maximum's low 32 bits", 37, {}, 0x100000007LL, 7},
        {"a backup task has none", 14, 1, 8, kEarlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM JMJobOptions"), 0);
        if (c.allowMax) option(kAllowMaxThreads, *c.allowMax);
        if (c.max) option(kMaxThreads, *c.max);
        // With the first option seeded as 0 its twin holds 1; were that one read, the handler
        // would end at 0 instead of 8. The twin of a maximum of 8 would give 9.
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobOptions SELECT jobId, 1, optionType, optionName, numValue + 1,"
                               " textValue FROM JMJobOptions"),
                  0);
        TestChunkHandler handler;
        // Construction leaves 0, which is also the result of allowing the maximum, so an untouched
        // field could not be told apart without this.
        handler.m_maxConcurrentThreads = kEarlier;
        EXPECT_TRUE(handler.initialize(kJob, 0, 0, ZKOpType{c.opType}, true));
        EXPECT_EQ(handler.m_maxConcurrentThreads, c.want);
    }
}

TEST_F(HandlerLife, NegativeSequenceNumberIsLoggedAndKept) {
    option(AMChunkHandler::kSequenceNumberOption, -5);
    TestChunkHandler handler;
    // The negative number is reported but does not fail the job: initialize still answers true.
    EXPECT_TRUE(handler.initialize(kJob, 0, 0, ZKOpType{14}, true));
    EXPECT_EQ(handler.m_guiSequenceNumber, -5);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "AMChunkHandler::getJobParameters");
    EXPECT_EQ(lines[0].jobId, kJob);
    EXPECT_EQ(lines[0].text, "Invalid GUI sequence number [-5]");

    // A job without a sequence number has 0, which is no error of the job's.
    ASSERT_EQ(catalog.exec("DELETE FROM JMJobOptions"), 0);
    log.clear();
    EXPECT_TRUE(handler.initialize(kJob, 0, 0, ZKOpType{14}, true));
    // The same handler held -5 before, so this 0 was written and is not left over.
    EXPECT_EQ(handler.m_guiSequenceNumber, 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(HandlerLife, AssignmentCopiesTheJobButNeverAnotherHandlersOwnEvent) {
    TestChunkHandler source;
    // The fields get numbers that differ from each other and from a fresh handler's, so a field
    // that is skipped or mixed up with another shows in the target.
    source.m_quadrelId = 3;
    source.m_archGroupId = 4;
    source.m_archCopyId = 5;
    source.m_jobId = 6;
    source.m_initArg2 = 7;
    source.m_initArg3 = 8;
    source.m_opType = ZKOpType{14};
    source.m_guiSequenceNumber = (1LL << 33) + 9;
    source.m_maxConcurrentThreads = 10;
    source.m_minSegmentGB = 11;
    source.m_chunksInserted = true;
    source.m_queryTimeout = 12;
    source.m_moreBatchesToPopulate = true;
    source.m_populatorArgs.set(RuderAdurare::SprellCopyPopulatorArgs::kJobId, 6);
    // The message, the error code and the flag below are set only to show that they do not travel
    // to the target.
    source.m_messageContainer.SetMessageID(0xd00003f, true);
    source.setErrorCode(0x10000002);
    source.m_baseInitialized = true;

    TestChunkHandler target;
    target = source;
    EXPECT_EQ(target.m_quadrelId, 3);
    EXPECT_EQ(target.m_archGroupId, 4);
    EXPECT_EQ(target.m_archCopyId, 5);
    EXPECT_EQ(target.m_jobId, 6);
    EXPECT_EQ(target.m_initArg2, 7);
    EXPECT_EQ(target.m_initArg3, 8);
    EXPECT_EQ(target.m_opType, ZKOpType{14});
    EXPECT_EQ(target.m_guiSequenceNumber, (1LL << 33) + 9);
    EXPECT_EQ(target.m_maxConcurrentThreads, 10);
    EXPECT_EQ(target.m_minSegmentGB, 11);
    EXPECT_TRUE(target.isChunksInserted());
    EXPECT_EQ(target.getQueryTimeout(), 12);
    EXPECT_TRUE(target.getMoreBatchesToPopulate());
    // Changed after the assignment: the target still answers 6, so it holds arguments of its own
    // and does not share the source's.
    source.m_populatorArgs.set(RuderAdurare::SprellCopyPopulatorArgs::kJobId, 99);
    EXPECT_EQ(target.getDestCopiesToBatchFurther().get(RuderAdurare::SprellCopyPopulatorArgs::kJobId), 6);
    // The pending reason, the error code and the initialised flag stay the target's.
    EXPECT_EQ(target.m_messageContainer.GetMessageID(), 0);
    EXPECT_EQ(target.getErrorCode(), 0);
    EXPECT_FALSE(target.m_baseInitialized);
    // The source logged through its own event: the target keeps its own.
    EXPECT_EQ(target.getDebugHandler(), &target.m_event);

    // A sink from outside the handler does travel. The target takes the pointer, not a copy of the
    // object, so the object must live as long as either handler logs through it.
    EvDebug outside;
    source.m_debugHandler = &outside;
    source.m_chunksInserted = false;
    target = source;
    EXPECT_EQ(target.getDebugHandler(), &outside);
    EXPECT_FALSE(target.isChunksInserted());

    target.m_jobId = 1;
    // A second name for target makes the operator receive its own object; the outside sink must
    // survive this and not fall back to m_event.
    const TestChunkHandler& same = target;
    target = same;  // assigned to itself
    EXPECT_EQ(target.m_jobId, 1);
    EXPECT_EQ(target.getDebugHandler(), &outside);
}

TEST_F(HandlerLife, LogSinkFallsBackToTheHandlersOwnEvent) {
    TestChunkHandler handler;
    // The getter repairs a null sink: it returns the handler's own event and also stores it in
    // m_debugHandler, so calling it can change the handler.
    handler.m_debugHandler = nullptr;
    EXPECT_EQ(handler.getDebugHandler(), &handler.m_event);
    EXPECT_EQ(handler.m_debugHandler, &handler.m_event);
}

TEST_F(HandlerLife, BaseVersionsOfTheDefaultOperations) {
    TestChunkHandler handler;
    // The form with two arguments follows the one-argument override, whichever flag it is given.
    for (bool possible : {true, false}) {
        handler.readerPossible = possible;
        EXPECT_EQ(handler.isNewStreamReaderPossible(kJob, true), possible);
        EXPECT_EQ(handler.isNewStreamReaderPossible(kJob, false), possible);
    }
    // The loop leaves readerPossible false, so the true answers for the JM and the coordinator do
    // not come from the derived handler. The 17 is an arbitrary mark that shows status is not
    // written.
    int status = 17;
    EXPECT_TRUE(handler.checkForJobCompletion(status, true, true));
    EXPECT_TRUE(handler.isNewStreamReaderPossibleForJM(kJob, true, status));
    EXPECT_TRUE(handler.isNewStreamReaderPossibleForCoordinator(kJob, true, status, 1));
    EXPECT_EQ(status, 17);
    // The sum of 6 and the unchanged text show that the base answers false and leaves the caller's
    // variables alone.
    long long total = 1, processed = 2, remaining = 3;
    std::string text = "kept";
    EXPECT_FALSE(handler.getJobProgress(kJob, 0, total, processed, remaining, text));
    EXPECT_EQ(total + processed + remaining, 6);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(handler.initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs()));
    // Unlike initialize, starting from a populator succeeds without reading any job parameters.
    EXPECT_EQ(handler.parameterReads, 0);
    EXPECT_FALSE(handler.getIsUsingZKJobReplPopulator());
    handler.setIsInitialized(true);
    EXPECT_TRUE(handler.m_baseInitialized);
}

}  // namespace
