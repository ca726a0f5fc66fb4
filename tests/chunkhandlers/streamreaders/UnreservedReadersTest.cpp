// Readers without a reservation, the same for every kind: whether the job has
// one its resource manager may reserve, and their removal (all, or those
// listed), which gives the work they held back to the next reader.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/streamreaders/StreamReaderKinds.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace streamreadertest {
namespace {

using namespace replicatetest;
using zk::db::faults::Point;

// Readers 1 and 2 hold no reservation, 3 does; reader 1 holds a chunk, reader 3 another.
template <class Kind>
class UnreservedReaders : public StreamReaders<Kind> {
protected:
    UnreservedReaders() {
        for (int id : {1, 2, 3}) this->addReader(id);
        this->reserve(3, 9, 10);
        this->addWork(1, 1, 1, 1);
        this->addWork(2, 1, 1, 3);
        zk::test::g_recordedInputs.clear();
    }
    ~UnreservedReaders() override { zk::test::g_recordedAnswer.clear(); }
    typename Kind::Handler handler;
};
TYPED_TEST_SUITE(UnreservedReaders, AllKinds, KindName);

// Reader 1 also read chunk 3 to the end; another job has an unreserved reader 1
// of its own, which holds that job's chunk 4: neither is freed. Reader 6, of
// an id no other job's reader has, holds no reservation either; reader 7 holds
// one of the lowest RC id.
TYPED_TEST(UnreservedReaders, RemovalTakesEveryUnreservedReaderOrThoseListedAndFreesTheirWork) {
    this->addWork(3, 1, 2, 1);
    this->addWork(4, 1, 1, 1);
    this->giveToAnotherJob("4");
    this->anotherJobsReader(1);
    this->addReader(6);
    this->addReader(7);
    this->reserve(7, 1);
    std::vector<int> listed = {2, 3, 7};
    ASSERT_TRUE(this->handler.removeUnreservedReaders(TypeParam::kJob, &listed));
    EXPECT_EQ(this->readers(), this->onSource({1, 3, 6, 7}));
    EXPECT_TRUE(this->capture.contains(
        "Removed [1] unreserved StreamReaderId <StreamReaderList><StreamReader id = \"2\" /><StreamReader id = \"3\" "
        "/><StreamReader id = \"7\" /></StreamReaderList>"));
    this->handler.setErrorCode(5);
    ASSERT_TRUE(this->handler.removeUnreservedReaders(TypeParam::kJob, nullptr));
    EXPECT_EQ(this->handler.getErrorCode(), 0);
    EXPECT_EQ(this->readers(), this->onSource({3, 7}));
    EXPECT_EQ(this->workList(), "1:0:0,2:1:3,3:2:1");
    EXPECT_TRUE(this->capture.contains("Removed [2] unreserved StreamReaderId <StreamReaderList></StreamReaderList>"));
    EXPECT_EQ(this->catalog.text("SELECT group_concat(S.StreamReaderId || ':' || W.Status || ':' || W.streamReaderID)"
                                 " FROM ArchJobStreamStatus S JOIN " + std::string(TypeParam::kWorkTable) +
                                 " W ON W.AdminJobId = S.JobId WHERE S.JobId = " + std::to_string(TypeParam::kJob + 1)),
              "1:1:1") << "the other job's reader and the chunk it holds";
}

TYPED_TEST(UnreservedReaders, TheListNamesTheReadersToRemove) {
    std::vector<int> none, two = {4, 9};
    const struct {
        const char* name;
        std::vector<int>* readerIds;
        const char* list;
    } cases[] = {
        {"no list", nullptr, "<StreamReaderList></StreamReaderList>"},
        {"an empty list", &none, "<StreamReaderList></StreamReaderList>"},
        {"two readers", &two,
         "<StreamReaderList><StreamReader id = \"4\" /><StreamReader id = \"9\" /></StreamReaderList>"},
    };
    zk::test::ProcedureStandIn standIn(TypeParam::kRemoveProcedure, &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {3LL, 0LL};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zk::test::g_recordedInputs.clear();
        this->capture.clear();
        EXPECT_TRUE(this->handler.removeUnreservedReaders(TypeParam::kJob, c.readerIds));
        EXPECT_EQ(zk::test::g_recordedInputs,
                  (std::vector<DBRowValues>{{(long long)TypeParam::kJob, std::string(c.list), 0LL}}));
        EXPECT_TRUE(this->capture.contains(std::string("Removed [3] unreserved StreamReaderId ") + c.list));
    }
}

TYPED_TEST(UnreservedReaders, NoRowAnErrorOrAHeldLockFailTheRemoval) {
    const std::string procedure = TypeParam::kRemoveProcedure;
    {
        zk::test::ProcedureStandIn standIn(procedure, &zk::test::recordingBody);
        EXPECT_FALSE(this->handler.removeUnreservedReaders(TypeParam::kJob, nullptr));
        EXPECT_EQ(this->handler.getErrorCode(), kDatabaseError);
        EXPECT_EQ(this->handler.messageId(), kDatabaseMessage);
        EXPECT_TRUE(this->capture.contains("Error in stored procedure " + procedure + ": "));
    }
    this->handler.setErrorCode(0);
    zk::db::faults::injectNext(Point::Call, kHardError, procedure);
    EXPECT_FALSE(this->handler.removeUnreservedReaders(TypeParam::kJob, nullptr));
    EXPECT_EQ(this->handler.getErrorCode(), kDatabaseError);

    zk::test::ForkedHolder holder(jobLockTaker(this->handler, TypeParam::kJob));
    zk::test::FakeClock clock;
    EXPECT_FALSE(this->handler.removeUnreservedReaders(TypeParam::kJob, nullptr));
    EXPECT_EQ(this->handler.getErrorCode(), kLockRefused);
    EXPECT_EQ(this->handler.messageId(), kLockRefused);
    EXPECT_EQ(clock.sleptMillis(), 300000u);
    EXPECT_EQ(this->readers(), this->onSource({1, 2, 3}));
}

// Every failure is a logged false that leaves the handler's error state alone.
TYPED_TEST(UnreservedReaders, AReaderIsAvailableOnlyForAnAnswerOfOne) {
    // Another job's reader without a reservation is not this job's to reserve.
    this->exec("INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId) VALUES (" +
               std::to_string(TypeParam::kJob + 1) + ", " + std::to_string(TypeParam::kSourceCopy) + ", " +
               std::to_string(TypeParam::kDestCopy) + ", 5, 2)");
    EXPECT_TRUE(this->handler.isReaderAvailableForReservation(TypeParam::kJob));
    EXPECT_TRUE(this->capture.contains("Readers are available."));
    this->reserve(1, 7, 8);
    EXPECT_TRUE(this->handler.isReaderAvailableForReservation(TypeParam::kJob)) << "reader 2, the one left, is enough";
    this->reserve(2, 1);  // resource 1, the lowest id that counts as a reservation
    EXPECT_FALSE(this->handler.isReaderAvailableForReservation(TypeParam::kJob));
    EXPECT_TRUE(this->capture.contains("There are no readers available."));

    const std::string procedure = TypeParam::kAvailableProcedure;
    this->handler.setErrorCode(77);
    this->handler.setMessageId(78);
    {
        zk::test::ProcedureStandIn standIn(procedure, &zk::test::recordingBody);
        const struct {
            DBRowValues answer;
            bool available;
        } cases[] = {{{1LL, 0LL}, true}, {{2LL, 0LL}, false}, {{1LL, 5LL}, true}, {{}, false}};
        for (const auto& c : cases) {
            zk::test::g_recordedAnswer = c.answer;
            EXPECT_EQ(this->handler.isReaderAvailableForReservation(TypeParam::kJob), c.available);
        }
        EXPECT_EQ(zk::test::g_recordedInputs.back(), (DBRowValues{(long long)TypeParam::kJob, 1LL}));
    }
    zk::db::faults::injectNext(Point::Call, kHardError, procedure);
    EXPECT_FALSE(this->handler.isReaderAvailableForReservation(TypeParam::kJob));
    EXPECT_TRUE(this->capture.contains("Failed to check for available readers ["));
    EXPECT_EQ(this->handler.getErrorCode(), 77);
    EXPECT_EQ(this->handler.messageId(), 78);
}

}  // namespace
}  // namespace streamreadertest
