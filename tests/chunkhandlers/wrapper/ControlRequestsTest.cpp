// The wrapper's control requests in the job process, each against the three
// outcomes of a launch (the launcher refuses the task, the attach fails, both
// work), the job manager's reader test on top of them, and what the wrapper
// answers itself or takes over from the replication handler.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/wrapper/WrapperFixture.h"

namespace wrappertest {
namespace {

const COxError kRefused(0x80000010u, "launcher busy");
const COxError kNoAgent(0x80000020u, "no agent");

enum class Launch { SubmitRefused, AttachFails, Works };

class ControlRequestsTest : public WrapperTest {
protected:
    // A wrapper initialised for the job (a later attempt: nothing sent), with
    // the launch of its next request set to end as the case says.
    void prepare(Wrapper& wrapper, Launch launch) {
        ASSERT_TRUE(wrapper.initialize(kAuxCopyJob, -5, 7, kAuxCopy, false));
        ZKOnDemandSvcClient::reset();
        capture.clear();
        if (launch == Launch::SubmitRefused) ZKOnDemandSvcClient::failNextSubmit(kRefused);
        if (launch == Launch::AttachFails) ZKOnDemandSvcClient::failNextAttach(kNoAgent);
    }
};

TEST_F(ControlRequestsTest, EachSenderSendsItsFieldsAndAnswersTheLaunchAsItsRowSays) {
    using Fields = std::vector<std::pair<VLField, long long>>;
    struct Sender {
        const char* name;
        std::function<bool(Wrapper&)> send;  // whether the sender reported success
        std::optional<long long> kind;       // none: the further-batches request
        Fields fields;                       // the sender's own fields
        bool afterRefusal;                   // its answer when the submit was refused
        bool attachesAfterRefusal;
    };
    // Fields by their literal index, tag and check value: the populator reads them so.
    const Fields common{{{1, 1, 14249897}, kAuxCopyJob}, {{3, 3, 1405963}, -5}, {{4, 4, 1331577}, 7},
                        {{6, 6, 6511342}, 37}};
    const Sender senders[] = {
        {"population request",
         [](Wrapper& w) { return !w.submitODSRequestForPopulatorFromJM(kAuxCopyJob, -5, 7, kAuxCopy, {}).IsError(); },
         0, {}, true, true},
        {"reader test", [](Wrapper& w) { return w.isNewStreamReaderPossible(kAuxCopyJob, true); }, 1,
         {{{9, 9, 12347256}, 1}}, false, false},
        {"reader test without flag", [](Wrapper& w) { return w.isNewStreamReaderPossible(kAuxCopyJob); }, 1,
         {{{9, 9, 12347256}, 0}}, false, false},
        {"coordinator's reader test",
         [](Wrapper& w) {
             int status = 77;
             // Only the low 32 bits of the value travel.
             const bool sent = w.isNewStreamReaderPossibleForCoordinator(kAuxCopyJob, true, status,
                                                                         0xAB000001FFFFFFF0ULL);
             EXPECT_EQ(status, 77);
             return sent;
         },
         1, {{{7, 7, 8663637}, 1}, {{8, 8, 15873649}, 1}, {{13, 13, 12757645}, 0xFFFFFFF0LL}},
         true, true},
        {"completion check",
         [](Wrapper& w) {
             int status = 77;
             w.setJobStatus(5);
             const bool sent = w.checkForJobCompletion(status, true, false);
             EXPECT_EQ(status, sent ? 0 : 77);
             EXPECT_EQ(w.jobStatus(), sent ? 0 : 5);
             return sent;
         },
         2, {{{10, 10, 10398167}, 1}, {{11, 11, 2874911}, 0}}, false, false},
        {"attempt end (nothing returned)",
         [](Wrapper& w) {
             w.updateOnAttemptEnd(ZKJobStatus{14}, 0);
             return true;
         },
         3, {{{12, 12, 4636380}, 14}}, true, false},
    };
    for (const Sender& s : senders) {
        for (Launch launch : {Launch::SubmitRefused, Launch::AttachFails, Launch::Works}) {
            Wrapper wrapper;
            prepare(wrapper, launch);
            const bool reported = s.send(wrapper);
            const bool expected = launch == Launch::Works || s.kind == 3 ||
                                  (launch == Launch::SubmitRefused && s.afterRefusal);
            EXPECT_EQ(reported, expected) << s.name << " " << static_cast<int>(launch);
            const size_t attaches = launch == Launch::SubmitRefused && !s.attachesAfterRefusal ? 0 : 1;
            EXPECT_EQ(ZKOnDemandSvcClient::attaches().size(), attaches) << s.name << " " << static_cast<int>(launch);
            EXPECT_EQ(capture.contains("ZKOnDemandSvcClient::SubmitTask failed with error [launcher busy]"),
                      launch == Launch::SubmitRefused)
                << s.name;
            EXPECT_EQ(capture.contains("Attach failed for agent on host [cs.example], Err: [no agent]"),
                      launch == Launch::AttachFails)
                << s.name;
            if (launch != Launch::Works) continue;
            const Args request = lastRequest();
            EXPECT_EQ(request.get({5, 5, 9246313}), *s.kind) << s.name;
            for (const Fields* fields : {&common, &s.fields}) {
                for (const auto& [field, value] : *fields) {
                    EXPECT_TRUE(request.has(field)) << s.name << field.index;
                    EXPECT_EQ(request.get(field), value) << s.name << field.index;
                }
            }
            EXPECT_EQ(request.destCopies() != nullptr, s.kind == 0) << s.name;
        }
    }
}

// A job id too wide for a job column names no job: the coordinator hears no
// reader and nothing is launched for the job of the id's low half.
TEST_F(ControlRequestsTest, TheCoordinatorsReaderTestSendsNothingForAJobIdTooWide) {
    Wrapper wrapper;
    prepare(wrapper, Launch::Works);
    int status = 77;
    EXPECT_FALSE(wrapper.isNewStreamReaderPossibleForCoordinator(0x100000000LL + kAuxCopyJob, true, status, 1));
    EXPECT_EQ(status, 77);
    EXPECT_TRUE(ZKOnDemandSvcClient::launches().empty());
    EXPECT_TRUE(ZKOnDemandSvcClient::attaches().empty());
}

TEST_F(ControlRequestsTest, TheFurtherBatchesRequestSendsTheHandlersOwnArguments) {
    for (Launch launch : {Launch::SubmitRefused, Launch::AttachFails, Launch::Works}) {
        Wrapper wrapper;
        prepare(wrapper, launch);
        const COxError result = wrapper.submitODSRequestForPopulator();
        EXPECT_EQ(result.IsError(), launch == Launch::AttachFails);
        EXPECT_EQ(ZKOnDemandSvcClient::attaches().size(), 1u);
        // No batch population ran: a message without fields.
        std::string empty;
        Args().serialize(empty);
        EXPECT_EQ(ZKOnDemandSvcClient::launches().at(0).arguments, empty);
    }
}

TEST_F(ControlRequestsTest, TheJobManagersReaderTestAnswersFromTheLaunch) {
    const struct {
        bool resetPartialChunks;
        Launch launch;
        long long kind;
        int status;
        bool result;
    } cases[] = {{true, Launch::SubmitRefused, 2, 1, false},
                 {true, Launch::Works, 2, 0, true},
                 {false, Launch::SubmitRefused, 1, 2, false},
                 {false, Launch::Works, 1, 8, true}};
    for (const auto& c : cases) {
        Wrapper wrapper;
        prepare(wrapper, c.launch);
        int status = 77;
        EXPECT_EQ(wrapper.isNewStreamReaderPossibleForJM(kAuxCopyJob, c.resetPartialChunks, status), c.result);
        EXPECT_EQ(status, c.status) << c.resetPartialChunks;
        ASSERT_EQ(ZKOnDemandSvcClient::launches().size(), 1u);
        const Args request = lastRequest();
        EXPECT_EQ(request.get(Args::kRequestKind), c.kind);
        if (c.kind == 2) {
            EXPECT_EQ(request.get(Args::kResetPartialChunks), 1);
            EXPECT_EQ(request.get(Args::kRepopulateFirst), 1);
        } else {
            EXPECT_EQ(request.get(Args::kReaderTestFlag), 0);
        }
    }
}

TEST_F(ControlRequestsTest, PendingChunksAreTheAdminJobsWorkRowsAndAnUnknownAnswerCountsAsSome) {
    Wrapper wrapper;
    EXPECT_FALSE(wrapper.hasPendingChunks(kAuxCopyJob));
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "DestCopyId) VALUES (900, 5001, 2, 1000, 2, 11)");
    EXPECT_TRUE(wrapper.hasPendingChunks(kAuxCopyJob));
    EXPECT_FALSE(wrapper.hasPendingChunks(kAuxCopyJob + 1));
    // A job too wide for its column has no work rows, never those of job 900.
    EXPECT_FALSE(wrapper.hasPendingChunks(kAuxCopyJob + (1LL << 32)));
    // Job 2^31 + 900's rows are held under the negative number, widened with its sign or not.
    exec("INSERT INTO ArchChunkToReplicate (AdminJobId, ArchChunkId, ChunkQuadrelId, ArchFileId, QuadrelId, "
         "DestCopyId) VALUES (" + std::to_string(INT32_MIN + kAuxCopyJob) + ", 5002, 2, 1000, 2, 11)");
    EXPECT_TRUE(wrapper.hasPendingChunks(0x80000000LL + kAuxCopyJob));
    EXPECT_TRUE(wrapper.hasPendingChunks(INT32_MIN + kAuxCopyJob));
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 1011);
    EXPECT_TRUE(wrapper.hasPendingChunks(kAuxCopyJob + 1));
}

// The replication handler's operations run on the wrapper under its tags.
TEST_F(ControlRequestsTest, TheWrapperTellsItsPopulatorAndRunsTheInheritedOperationsUnderItsTags) {
    Wrapper wrapper;
    EXPECT_TRUE(wrapper.getIsUsingZKJobReplPopulator());
    EXPECT_EQ(wrapper.getJobStatus(), 0);
    ASSERT_TRUE(wrapper.initialize(kAuxCopyJob, 0, 0, kAuxCopy, false));
    bool tagged = false;
    for (const auto& line : capture.lines())
        tagged = tagged || line.tag == "AMChunkReplicateHandlerWrapper::getJobParameters";
    EXPECT_TRUE(tagged);
    EXPECT_FALSE(wrapper.createNewReaders(kAuxCopyJob, 1, false));
    EXPECT_EQ(wrapper.getErrorCode(), 31);
    std::map<int, std::string> agents;
    EXPECT_TRUE(wrapper.getSourceMediaAgentListByJob(kAuxCopyJob, 0, agents));
    EXPECT_TRUE(agents.empty());
}

}  // namespace
}  // namespace wrappertest
