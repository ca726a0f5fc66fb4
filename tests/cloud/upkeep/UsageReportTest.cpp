// The usage report: the containers sent, the sizes written per device.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/cloud/upkeep/UpkeepFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace zk::test::upkeep {
namespace {

// Drives the client's usage report from the stored containers to the sizes written back. With an
// argument of 0, updateStorageUsage reads the provisioned rows, posts them to this path, turns the
// reply into a device document and hands that to MMUpdateTarnelStorage. With a device id it skips
// the service and calls the procedure directly. The tests break this path at one stage after
// another and check the return code, the log, the requests and the used space.
constexpr const char* kUsagePath = "/api/storage/container/usage";

class UsageReportTest : public ReadiedUpkeepFixture {
protected:
    void SetUp() override {
        ReadiedUpkeepFixture::SetUp();
        addProvisioned(catalog, {7, 70, "c7", "acct7", "app7"});
        addProvisioned(catalog, {8, 80, "c8", "acct8", ""});  // no application: its usage is reported all the same
    }
};

TEST_F(UsageReportTest, SendsEveryContainerAndWritesTheSizes) {
    // The second size is 6 times 2 to the power of 40, so it survives only if the reply is parsed
    // and stored in 64 bits.
    stub.answer("POST", kUsagePath,
                {{200, R"({"containers":[{"deviceId":7,"size":1024},{"deviceId":8,"size":6597069766656}]})"}});
    ASSERT_EQ(client.updateStorageUsage(0), 0);
    const auto sent = requestsTo(kUsagePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, R"({"containers":[{"storageAccountName":"acct7","container":"c7","deviceId":7},)"
                            R"({"storageAccountName":"acct8","container":"c8","deviceId":8}]})");
    EXPECT_TRUE(sent[0].headersPresent && sent[0].signatureMatches) << sent[0].fault;
    EXPECT_EQ(usedSpace(catalog, 7), 1024);
    EXPECT_EQ(usedSpace(catalog, 8), 6597069766656LL);
}

TEST_F(UsageReportTest, TheProcedureGetsTheDeviceXmlOrTheUsageArgument) {
    ProcedureStandIn standIn("MMUpdateTarnelStorage", &recordingBody);
    stub.answer("POST", kUsagePath, {{200, R"({"containers":[{"deviceId":7,"size":1024}]})"}});
    ASSERT_EQ(client.updateStorageUsage(0), 0);
    ASSERT_EQ(client.updateStorageUsage(8), 0);
    // Two calls but one request: the call with 8 went straight to the procedure.
    EXPECT_EQ(requestsTo(kUsagePath).size(), 1u);
    ASSERT_EQ(g_recordedInputs.size(), 2u);
    EXPECT_EQ(g_recordedInputs[0],
              (zk::db::DBRowValues{std::string(R"(<Devices><device deviceId="7" usedSpace="1024" /></Devices>)"),
                                   std::string(), 1LL, 0LL}));
    // Both documents are empty and the last input is the device id, which the procedure takes as
    // the device to empty.
    EXPECT_EQ(g_recordedInputs[1], (zk::db::DBRowValues{std::string(), std::string(), 1LL, 8LL}));
}

TEST_F(UsageReportTest, NothingProvisionedSendsAndWritesNothing) {
    ASSERT_EQ(catalog.exec("DELETE FROM MMTarnelStorage"), 0);
    ProcedureStandIn standIn("MMUpdateTarnelStorage", &recordingBody);
    EXPECT_EQ(client.updateStorageUsage(0), 0);
    EXPECT_TRUE(log.contains("Info: No Tarnel Storage found"));
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_TRUE(g_recordedInputs.empty());
}

// Provisioned storage on a deployment not readied for the service: the
// client cannot start, and nothing is sent or written.
class UnreadiedUsageReportTest : public UpkeepFixture {};

TEST_F(UnreadiedUsageReportTest, AClientThatCannotStartSendsNothing) {
    addProvisioned(catalog, {7, 70, "c7", "acct7", "app7"});
    // This fixture has no client of its own, because it leaves out the environment that would let
    // one initialise.
    AMTarnel client;
    EXPECT_EQ(client.updateStorageUsage(0), 2);
    EXPECT_TRUE(log.contains("Error: Failed to initialize Tarnel context. ErrorCode[2]"));
    EXPECT_FALSE(log.contains("Failed to get storage usage")) << "no request is tried";
    EXPECT_TRUE(stub.requests().empty());
    EXPECT_EQ(usedSpace(catalog, 7), 0);
}

TEST_F(UsageReportTest, AFailedReadSendsNothing) {
    // The fault hits the read of the storage rows, before there is anything to send.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2010);
    EXPECT_EQ(client.updateStorageUsage(0), 2);
    EXPECT_TRUE(log.contains("Error: Failed to get Tarnel storage info. ErrorCode[2010]"));
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(UsageReportTest, FailuresAfterTheRead) {
    // The replies are used in order, one for each call below: a refusal, JSON without containers,
    // text that is not JSON, and two good replies for the two catalogue faults. Adding or removing
    // a call shifts the rest.
    stub.answer("POST", kUsagePath,
                {{507, "{}"}, {200, "{}"}, {200, "no json"}, {200, R"({"containers":[{"deviceId":7,"size":1}]})"},
                 {200, R"({"containers":[{"deviceId":7,"size":1}]})"}});
    EXPECT_EQ(client.updateStorageUsage(0), 20208);
    EXPECT_TRUE(log.contains("Error: Failed to get storage usage. ErrorCode[20208]"));
    // An empty object is valid JSON but lacks the list of containers, which gives 2. Text that is
    // not JSON gives 189 in the next call.
    EXPECT_EQ(client.updateStorageUsage(0), 2);
    EXPECT_TRUE(log.contains("Error: Failed to parse storage usage response [{}]. ErrorCode[2]"));
    EXPECT_EQ(client.updateStorageUsage(0), 189);
    EXPECT_TRUE(log.contains("Error: Failed to parse storage usage response [no json]. ErrorCode[189]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "MMUpdateTarnelStorage");
    EXPECT_EQ(client.updateStorageUsage(0), 2);
    EXPECT_TRUE(
        log.contains("Error: Failed to update tarnel storage capacity for devices "
                     "[<Devices><device deviceId=\"7\" usedSpace=\"1\" /></Devices>]. ErrorCode[2001]"));
    // This time the transaction cannot be started, so the good reply is again not written.
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2001);
    EXPECT_EQ(client.updateStorageUsage(0), 2);
    zk::db::faults::clearAll();
    // Neither of the two good replies, both with size 1, reached the row.
    EXPECT_EQ(usedSpace(catalog, 7), 0);
}

// The service finds the containers only by their names as stored: none of their bytes is replaced.
TEST_F(UsageReportTest, NamesReachTheServiceAsStored) {
    addProvisioned(catalog, {9, 90, "c#9", "acct~9", "app9"});
    // The empty list keeps the reply simple, and the call's result is not checked, since only the
    // request matters here.
    stub.answer("POST", kUsagePath, {{200, R"({"containers":[]})"}});
    client.updateStorageUsage(0);
    const auto sent = requestsTo(kUsagePath);
    ASSERT_EQ(sent.size(), 1u);
    // The body also lists devices 7 and 8 from SetUp, so the entry is searched for instead of
    // comparing the whole text.
    EXPECT_NE(sent[0].body.find(R"({"storageAccountName":"acct~9","container":"c#9","deviceId":9})"), std::string::npos)
        << sent[0].body;
}

TEST_F(UsageReportTest, ACallersTransactionIsLeftToTheCaller) {
    stub.answer("POST", kUsagePath, {{200, R"({"containers":[{"deviceId":7,"size":99}]})"}});
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(client.updateStorageUsage(0, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    // The call succeeded with a size of 99, but the rollback leaves 0, so the report had not
    // committed the caller's transaction.
    tran.rollbackTran();
    EXPECT_EQ(usedSpace(catalog, 7), 0);
}

}  // namespace
}  // namespace zk::test::upkeep
