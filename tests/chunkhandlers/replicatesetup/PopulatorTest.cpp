// The hand-off to the populator service and its way back: the launch request
// recorded by the on-demand launcher, and its arguments replayed into
// initializeFromPopulator on the service's own handler.
#include <memory>
#include <string>

#include "platform/process/ZKOnDemandSvcClient.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/chunkhandlers/replicatesetup/SetupHandler.h"

namespace replicatetest {
namespace {

using Args = RuderAdurare::SprellCopyPopulatorArgs;

// A handler on the populator service's side that records how it is initialised.
class PopulatorSideHandler : public SetupHandler {
public:
    struct Call {
        int jobId, initArg2, initArg3, opType;
        bool newAttempt;
    };
    std::vector<Call> calls;
    bool answer = true;

    bool initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt) override {
        calls.push_back({jobId, initArg2, initArg3, static_cast<int>(opType), newAttempt});
        return answer;
    }
};

class PopulatorTest : public ReplicateTest {
protected:
    PopulatorTest() {
        ZKOnDemandSvcClient::reset();
        zk::settings::set("Platform", "HOST_NAME", "cs.example");
    }
    ~PopulatorTest() override {
        ZKOnDemandSvcClient::reset();
        zk::settings::erase("Platform", "HOST_NAME");
    }
};

TEST_F(PopulatorTest, TheLaunchCarriesTheServiceTheCentralServerAndTheArguments) {
    SetupHandler handler;
    handler.populatorArgs().set(Args::kJobId, kAuxCopyJob);
    handler.populatorArgs().destCopies(true)->push_back(12);
    const COxError result = handler.submitODSRequestForPopulator();
    EXPECT_FALSE(result.IsError());
    const auto launches = ZKOnDemandSvcClient::launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].service, "ZKJobReplicatorPopulator");
    EXPECT_EQ(launches[0].host, "cs.example*cs.example*0*0");
    std::string serialised;
    handler.populatorArgs().serialize(serialised);
    EXPECT_EQ(launches[0].arguments, serialised);
    // The launcher knows the request by its numbers: field pairs and check values.
    EXPECT_EQ(launches[0].text, "{9.60|1.1@167507846.6823665=\"cs.example*cs.example*0*0\";"
                                "2.5@167507846.11169868=\"ZKJobReplicatorPopulator\";"
                                "4.13@167507846.2869018=\"" + serialised + "\";}");
    EXPECT_TRUE(capture.contains("Submitting ODS Request with Parameter [" + serialised + "]"));
    const auto attaches = ZKOnDemandSvcClient::attaches();
    ASSERT_EQ(attaches.size(), 1u);
    EXPECT_EQ(attaches[0].launchId, 1);
    EXPECT_NE(attaches[0].connection, nullptr);
    EXPECT_TRUE(capture.contains("Attached to ZKODS"));
}

TEST_F(PopulatorTest, AFailedSubmitIsLoggedAndTheAttachDecides) {
    ZKOnDemandSvcClient::failNextSubmit(COxError(0x80000010u, "launcher busy"));
    SetupHandler first;
    EXPECT_FALSE(first.submitODSRequestForPopulator().IsError());
    EXPECT_TRUE(capture.contains("ZKOnDemandSvcClient::SubmitTask failed with error [launcher busy]"));
    EXPECT_TRUE(capture.contains("Attached to ZKODS"));

    capture.clear();
    ZKOnDemandSvcClient::failNextAttach(COxError(0x80000020u, "no agent"));
    SetupHandler second;
    const COxError result = second.submitODSRequestForPopulator();
    EXPECT_TRUE(result.IsError());
    EXPECT_EQ(result.GetErrorCode(), 0x80000020u);
    EXPECT_TRUE(capture.contains("ZKOnDemandSvcClient::Attach failed for agent on host [cs.example], Err: [no agent]"));
    EXPECT_FALSE(capture.contains("Attached to ZKODS"));
}

TEST_F(PopulatorTest, TheRecordedArgumentsStartANewAttemptOnTheServicesHandler) {
    SetupHandler handler;
    Args& args = handler.populatorArgs();
    args.set(Args::kJobId, kAuxCopyJob);
    args.set(Args::kInitArg2, 5);
    args.set(Args::kInitArg3, 7);
    args.set(Args::kOpType, 37);
    ASSERT_FALSE(handler.submitODSRequestForPopulator().IsError());

    Args received;
    ASSERT_EQ(received.unserialize(ZKOnDemandSvcClient::launches().at(0).arguments), 0);
    PopulatorSideHandler service;
    EXPECT_TRUE(service.initializeFromPopulator(received));
    ASSERT_EQ(service.calls.size(), 1u);
    const PopulatorSideHandler::Call& call = service.calls[0];
    EXPECT_EQ(call.jobId, kAuxCopyJob);
    EXPECT_EQ(call.initArg2, 5);
    EXPECT_EQ(call.initArg3, 7);
    EXPECT_EQ(call.opType, 37);
    EXPECT_TRUE(call.newAttempt);

    service.answer = false;
    EXPECT_FALSE(service.initializeFromPopulator(received));
    EXPECT_TRUE(capture.contains("failed when initializing job [900]  from populator"));
}

// A field too wide for its 32 bits names nothing: the attempt is refused,
// never started for the job (or copy, or type) of the field's low half.
TEST_F(PopulatorTest, AFieldTooWideForItsThirtyTwoBitsIsRefused) {
    constexpr long long kWide = 0x100000000LL;
    for (const VLField field : {Args::kJobId, Args::kInitArg2, Args::kInitArg3, Args::kOpType}) {
        Args received;
        received.set(Args::kJobId, kAuxCopyJob);
        received.set(Args::kInitArg2, 5);
        received.set(Args::kInitArg3, 7);
        received.set(Args::kOpType, 37);
        received.set(field, kWide + received.get(field));
        PopulatorSideHandler service;
        EXPECT_FALSE(service.initializeFromPopulator(received)) << field.index;
        EXPECT_TRUE(service.calls.empty()) << field.index;
    }
}

}  // namespace
}  // namespace replicatetest
