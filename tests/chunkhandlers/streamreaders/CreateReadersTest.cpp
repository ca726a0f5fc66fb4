// Reader creation, the same for every kind: the catalogue makes one reader of
// a source copy per segment with work left, a trial leaves none behind, the
// creating procedure's rows decide the result, error code and pending reason,
// and all of it runs under the job lock.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/streamreaders/StreamReaderKinds.h"
#include "tests/support/ProcedureStandIn.h"

namespace streamreadertest {
namespace {

using namespace replicatetest;
using zk::db::faults::Point;

// The alias gives the shared fixture a suite name of its own, so that each suite in these tests
// can run over its own list of kinds.
template <class Kind>
using CreateReaders = StreamReaders<Kind>;
TYPED_TEST_SUITE(CreateReaders, AllKinds, KindName);

// Runs against the catalogue's own procedure, so the expected readers follow from the work rows
// and the readers already there.
TYPED_TEST(CreateReaders, TheCatalogueMakesAReaderPerSegmentWithWorkLeftAndATrialLeavesNone) {
    struct Case {
        const char* name;
        std::function<void()> work;
        // An upper bound, not a demand: with 5 wanted and two segments with work left, two readers
        // are made and the call succeeds.
        int wanted;
        bool trial;
        // The result of the call. It is true for a trial that could make a reader, although no
        // reader row remains afterwards.
        bool made;
        int errorCode;
        std::string readers;  // afterwards
    };
    const int source = TypeParam::kSourceCopy, other = TypeParam::kOtherSourceCopy;
    // The arguments of addWork are chunk, segment, status, reader and source copy. Segment 2 is
    // already assigned to reader 1 here, yet it still counts as work left. The fixture depends on
    // the type parameter, so its members need this-> to be found.
    const auto twoSegments = [this] { this->addWork(1, 1), this->addWork(2, 2, 1, 1); };
    // The two refusals differ: without work left the code is kNoData, while one segment that
    // already has its reader gives kLimit. In the case of the busier copy the first source has one
    // segment and gets reader 1, and the other has two and gets readers 2 and 3.
    const Case cases[] = {
        {"no work", [] {}, 1, false, false, kNoData, ""},
        {"done work only", [this] { this->addWork(1, 1, 2); }, 1, false, false, kNoData, ""},
        {"one segment", [this] { this->addWork(1, 1), this->addWork(2, 1, 3); }, 5, false, true, 0,
         this->onSource({1})},
        // A segment whose work is all done needs no reader.
        {"a segment of done work beside one with work left", [this] { this->addWork(1, 1), this->addWork(2, 2, 2); },
         5, false, true, 0, this->onSource({1})},
        {"one asked for of two", twoSegments, 1, false, true, 0, this->onSource({1})},
        {"two segments", twoSegments, 5, false, true, 0, this->onSource({1, 2})},
        {"a reader already", [&] { twoSegments(), this->addReader(1); }, 5, false, true, 0, this->onSource({1, 2})},
        // Its segments are counted past the reader it has.
        {"a reader already, one asked for", [&] { twoSegments(), this->addReader(1); }, 1, false, true, 0,
         this->onSource({1, 2})},
        {"assigned work only", [this] { this->addWork(1, 1, 1, 1), this->addWork(2, 2, 1, 1), this->addReader(1); },
         5, false, true, 0, this->onSource({1, 2})},
        {"readers for all work", [this] { this->addWork(1, 1), this->addReader(1); }, 1, false, false, kLimit,
         this->onSource({1})},
        {"two source copies", [&] { this->addWork(1, 1), this->addWork(7, 1, 3, 0, other); }, 5, false, true, 0,
         "1:" + std::to_string(source) + ",2:" + std::to_string(other)},
        // Each source copy's readers follow its own segments.
        {"the other source copy busier",
         [&] { this->addWork(1, 1), this->addWork(7, 1, 3, 0, other), this->addWork(8, 2, 0, 0, other); }, 5, false,
         true, 0, "1:" + std::to_string(source) + ",2:" + std::to_string(other) + ",3:" + std::to_string(other)},
        {"a trial makes nothing", twoSegments, 5, true, true, 0, ""},
    };
    for (int phase : TypeParam::kCreationPhases) {
        this->enterPhase(phase);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in phase " + std::to_string(phase));
            // Work and readers of the case before must go before this case adds its own; reader
            // ids then start at 1 again.
            this->exec("DELETE FROM " + std::string(TypeParam::kWorkTable));
            this->exec("DELETE FROM ArchJobStreamStatus");
            c.work();
            // A new handler for each case, since a code held from an earlier call can influence
            // the next result.
            typename TypeParam::Handler handler;
            EXPECT_EQ(handler.createNewReaders(TypeParam::kJob, c.wanted, c.trial), c.made);
            EXPECT_EQ(handler.getErrorCode(), c.errorCode);
            EXPECT_EQ(this->readers(), c.readers);
            // Counts the rows that break a rule, so 0 is the good answer: a new reader has status
            // 0, belongs to deployment 2 and names no destination outside the kind's two.
            EXPECT_EQ(this->catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE DestCopyId NOT IN (" +
                                           std::to_string(TypeParam::kDestCopy) + ", " +
                                           std::to_string(TypeParam::kSecondDestCopy) +
                                           ") OR Status <> 0 OR QuadrelId <> 2"),
                      0)
                << "a reader made writes the kind's destination copies (none where readers only read)";
        }
    }
}

// Limited to the kinds whose readers have destination copies, as the test compares the DestCopyId
// of each reader row.
template <class Kind>
using CreatedDestinations = StreamReaders<Kind>;
TYPED_TEST_SUITE(CreatedDestinations, KindsWithDestinations, KindName);

// Each destination copy has its work from a source copy of its own: a reader
// writes only the destination copies with work from the copy it reads.
TYPED_TEST(CreatedDestinations, AReaderWritesTheDestinationsWithWorkFromItsSourceOnly) {
    this->addWork(1, 1);
    this->addWork(7, 1, 0, 0, TypeParam::kOtherSourceCopy);
    // Moves chunk 7 to the second destination. Now each source copy feeds one destination only:
    // chunk 1 goes to the first and chunk 7 to the second.
    this->exec("UPDATE " + std::string(TypeParam::kWorkTable) +
               " SET DestCopyId = " + std::to_string(TypeParam::kSecondDestCopy) + " WHERE ArchChunkId = 7");
    typename TypeParam::Handler handler;
    EXPECT_TRUE(handler.createNewReaders(TypeParam::kJob, 5, false));
    // The table has a row per reader and destination, so a reader given both destinations would
    // add a further entry to the text. The inner ordering keeps the entries in a fixed sequence.
    EXPECT_EQ(this->catalog.text("SELECT group_concat(StreamReaderId || ':' || SrcCopyId || '>' || DestCopyId) FROM "
                                 "(SELECT * FROM ArchJobStreamStatus ORDER BY StreamReaderId, DestCopyId)"),
              "1:" + std::to_string(TypeParam::kSourceCopy) + ">" + std::to_string(TypeParam::kDestCopy) + ",2:" +
                  std::to_string(TypeParam::kOtherSourceCopy) + ">" + std::to_string(TypeParam::kSecondDestCopy));
}

// The error code is not reset on entry: a call without rows takes the branch
// of the code the handler held before.
TYPED_TEST(CreateReaders, RowsDecideTheResultErrorCodeAndPendingReason) {
    // The scripted body replaces the procedure, so the rows alone decide what the handler reports
    // and the catalogue's work plays no part.
    zk::test::ProcedureStandIn standIn(TypeParam::kCreateProcedure, &scriptedCreateBody);
    struct Case {
        const char* name;
        std::vector<DBRowValues> rows;
        // The code put into the handler before the call, to show when it survives and when it is
        // overwritten.
        int errorBefore;
        bool made;
        int errorCode;
        int messageId;
        const char* line;
    };
    // One made reader outweighs every error row: readers 7 and 8 with error 5 between them turn
    // the earlier code 9 into 0. Without a reader only kLimit is kept as such; another code, even
    // kHardError, is reported as kNoData. The message id follows the same choice.
    const Case cases[] = {
        {"two readers", {madeReader(7), errorRow(5), madeReader(8)}, 9, true, 0, 0, "Create StreamReaderId [8]"},
        {"a reader and the limit", {madeReader(7), errorRow(kLimit)}, 0, true, 0, 0, "Create StreamReaderId [7]"},
        {"the limit", {errorRow(kLimit)}, 0, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"no rows", {}, 0, false, kNoData, kNoData, "There is no data to be copied."},
        {"no rows after a limit", {}, kLimit, false, kLimit, kLimitMessage,
         "Reach stream reader limitation on current job."},
        {"another code", {errorRow(kHardError)}, 0, false, kNoData, kNoData, "There is no data to be copied."},
        {"a row with neither", {errorRow(0)}, 0, false, kNoData, kNoData, "There is no data to be copied."},
    };
    for (const Case& c : cases) {
        // A trial must judge the rows exactly as a real call does, so both share one expectation.
        for (bool trial : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (trial ? " in a trial" : ""));
            g_createAnswers = {c.rows};
            g_createInputs.clear();
            this->capture.clear();
            typename TypeParam::Handler handler;
            handler.setErrorCode(c.errorBefore);
            EXPECT_EQ(handler.createNewReaders(TypeParam::kJob, 3, trial), c.made);
            // Compares the whole list, so it also proves that the procedure was called just once,
            // with the wanted number and the trial mark passed through.
            EXPECT_EQ(g_createInputs, std::vector<DBRowValues>{TypeParam::createInputs(3, trial)});
            EXPECT_EQ(handler.getErrorCode(), c.errorCode);
            EXPECT_EQ(handler.messageId(), c.messageId);
            EXPECT_TRUE(this->capture.contains("Try to get [3] new StreamReader"));
            EXPECT_TRUE(this->capture.contains(c.line));
        }
    }
}

// Another job's segments on the same source copy and its reader 9 there: the
// job's one segment still gets a reader, and the job's reader ids start at 1.
TYPED_TEST(CreateReaders, AnotherJobsWorkAndReadersCountForNothing) {
    for (int phase : TypeParam::kCreationPhases) {
        SCOPED_TRACE(phase);
        this->enterPhase(phase);
        this->exec("DELETE FROM " + std::string(TypeParam::kWorkTable));
        this->exec("DELETE FROM ArchJobStreamStatus");
        this->addWork(2, 2);
        this->addWork(3, 3);
        // addWork makes rows for the job under test, so the rows for chunks 2 and 3 are handed
        // over afterwards.
        this->giveToAnotherJob("2, 3");
        this->anotherJobsReader(9);
        this->addWork(1, 1);
        typename TypeParam::Handler handler;
        // Five are wanted but one is made: counting the other job's segments would give more
        // readers, and numbering after its reader 9 would not give id 1.
        EXPECT_TRUE(handler.createNewReaders(TypeParam::kJob, 5, false));
        EXPECT_EQ(this->readers(), this->onSource({1}));

        // Its own work done, the other job's work left: no work, not readers for all of it.
        this->exec("DELETE FROM " + std::string(TypeParam::kWorkTable));
        this->exec("DELETE FROM ArchJobStreamStatus");
        this->addWork(1, 1, 2);
        this->addWork(2, 2);
        this->giveToAnotherJob("2");
        EXPECT_FALSE(handler.createNewReaders(TypeParam::kJob, 5, false));
        EXPECT_EQ(handler.getErrorCode(), kNoData);
        EXPECT_EQ(this->readers(), "");
    }
}

// An error of the call and an error while fetching rows both end in kDatabaseError, but they
// differ in what stays behind. The calls share one handler, and each gets past the job lock after
// the failure before it.
TYPED_TEST(CreateReaders, ADatabaseErrorFailsTheCallKeepsWhatWasMadeAndReleasesTheLock) {
    this->addWork(1, 1);
    this->addWork(2, 2);
    typename TypeParam::Handler handler;
    for (bool trial : {false, true}) {
        SCOPED_TRACE(trial);
        this->capture.clear();
        // The handler is kept for both rounds, so the message of the first must be wiped for the
        // second to prove its own.
        handler.setMessageId(0);
        zk::db::faults::injectNext(Point::Call, kHardError, TypeParam::kCreateProcedure);
        EXPECT_FALSE(handler.createNewReaders(TypeParam::kJob, 1, trial));
        EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
        EXPECT_EQ(handler.messageId(), kDatabaseMessage);
        EXPECT_TRUE(
            this->capture.contains("Error in stored procedure " + std::string(TypeParam::kCreateProcedure) + ": "));
        EXPECT_EQ(this->readers(), "");
    }

    // Here the procedure runs and the error comes only after one row was fetched. Both readers had
    // been made by then, and a real call does not take them back: it returns false, yet readers 1
    // and 2 remain. Callers cannot read false as nothing made.
    zk::db::faults::injectAfter(Point::Fetch, 1, kHardError);
    EXPECT_FALSE(handler.createNewReaders(TypeParam::kJob, 2, false));
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(this->readers(), this->onSource({1, 2}));
}

// The work added here would give a reader in each phase, so an empty reader list shows that the
// lock is asked for before anything is created.
TYPED_TEST(CreateReaders, NothingIsMadeWhileAnotherProcessHoldsTheJobLock) {
    this->addWork(1, 1);
    for (int phase : TypeParam::kCreationPhases) {
        SCOPED_TRACE(phase);
        this->enterPhase(phase);
        this->capture.clear();
        typename TypeParam::Handler handler;
        // The lock is held by a separate process, for as long as this object lives within the
        // round.
        zk::test::ForkedHolder holder(jobLockTaker(handler, TypeParam::kJob));
        // The fake clock counts the waiting instead of spending it. It is new in each round, so
        // the 300000 ms, or 300 s, belong to one call.
        zk::test::FakeClock clock;
        EXPECT_FALSE(handler.createNewReaders(TypeParam::kJob, 1, false));
        EXPECT_EQ(handler.getErrorCode(), kLockRefused);
        EXPECT_EQ(handler.messageId(), kLockRefused);
        EXPECT_EQ(clock.sleptMillis(), 300000u);
        EXPECT_TRUE(this->capture.contains("Error in requesting lock on current job"));
        EXPECT_EQ(this->readers(), "");
    }
}

// Limited to the kinds listed for trial transactions, because the test makes the start of a
// transaction fail.
template <class Kind>
using TrialTransactions = StreamReaders<Kind>;
TYPED_TEST_SUITE(TrialTransactions, KindsWithTrialTransactions, KindName);

// A trial that cannot start its transaction must not go on to create readers.
TYPED_TEST(TrialTransactions, AFailedStartEndsTheTrialAndReleasesTheLock) {
    this->addWork(1, 1);
    typename TypeParam::Handler handler;
    zk::db::faults::injectNext(Point::Start, kHardError);
    EXPECT_FALSE(handler.createNewReaders(TypeParam::kJob, 1, true));
    // The database's own code is passed on here, unlike a failed procedure call, which gives
    // kDatabaseError, and no message id is set.
    EXPECT_EQ(handler.getErrorCode(), kHardError);
    EXPECT_EQ(handler.messageId(), 0);
    EXPECT_TRUE(this->capture.contains("Error starting transaction in " + std::string(TypeParam::kHandlerName) +
                                       "::createNewReaders: "));
    // The fault was for one start only. The same handler now completes a trial, so the failed one
    // left nothing that blocks it, and again no reader remains.
    EXPECT_TRUE(handler.createNewReaders(TypeParam::kJob, 1, true));
    EXPECT_EQ(this->readers(), "");
}

template <class Kind>
using TrialOfOne = StreamReaders<Kind>;
TYPED_TEST_SUITE(TrialOfOne, KindsWithTrialOfOne, KindName);

// Whatever stopped the trial, the answer's error code is no data.
TYPED_TEST(TrialOfOne, OneMoreReaderIsPossibleWhenATrialOfOneMakesIt) {
    this->addWork(1, 1);
    typename TypeParam::Handler catalogueHandler;
    EXPECT_TRUE(catalogueHandler.isNewStreamReaderPossible(TypeParam::kJob));
    EXPECT_EQ(this->readers(), "") << "the trial left no reader behind";

    zk::test::ProcedureStandIn standIn(TypeParam::kCreateProcedure, &scriptedCreateBody);
    // As the error code is the same for each refusal, only the message id tells the limit, missing
    // data and a database error apart.
    const struct {
        const char* name;
        std::vector<DBRowValues> rows;
        bool fails;
        bool possible;
        int errorCode;
        int messageId;
    } cases[] = {
        {"a reader", {madeReader(4)}, false, true, 0, 0},
        {"the limit", {errorRow(kLimit)}, false, false, kNoData, kLimitMessage},
        {"no data", {}, false, false, kNoData, kNoData},
        {"a database error", {madeReader(4)}, true, false, kNoData, kDatabaseMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_createInputs.clear();
        g_createAnswers = {c.rows};
        // The fault strikes before the scripted body runs, so the row for reader 4 is never
        // delivered and no inputs are recorded. That is why this case expects 0 calls and the
        // others 1.
        if (c.fails) zk::db::faults::injectNext(Point::Call, kHardError, TypeParam::kCreateProcedure);
        typename TypeParam::Handler handler;
        EXPECT_EQ(handler.isNewStreamReaderPossible(TypeParam::kJob), c.possible);
        EXPECT_EQ(g_createInputs.size(), c.fails ? 0u : 1u);
        for (const DBRowValues& inputs : g_createInputs) EXPECT_EQ(inputs, TypeParam::createInputs(1, true));
        EXPECT_EQ(handler.getErrorCode(), c.errorCode);
        EXPECT_EQ(handler.messageId(), c.messageId);
    }
}

}  // namespace
}  // namespace streamreadertest
