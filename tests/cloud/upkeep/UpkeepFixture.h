#pragma once
// A fresh catalogue with the deployment readied for the service's stand-in,
// the password key of the test, and a check after every test that no secret
// reached the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/AMTarnel.h"
#include "platform/log/LogCapture.h"
#include "tests/cloud/support/TarnelServiceStub.h"
#include "tests/cloud/upkeep/UpkeepTestKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/RecordingProcedure.h"

namespace zk::test::upkeep {

class UpkeepFixture : public ::testing::Test {
protected:
    void SetUp() override { g_recordedInputs.clear(); }

    void TearDown() override {
        std::vector<std::string> secrets = {TarnelEnvironment::kServiceToken, TarnelEnvironment::kAccessToken,
                                            "Authorization", "ZKP1:"};
        for (const auto& request : stub.requests()) secrets.push_back(request.header("m-signature"));
        secrets.insert(secrets.end(), extraSecrets.begin(), extraSecrets.end());
        for (const auto& line : log.lines())
            for (const auto& secret : secrets)
                EXPECT_EQ(line.text.find(secret), std::string::npos) << "[" << secret << "] in: " << line.text;
    }

    std::vector<TarnelServiceStub::Request> requestsTo(const std::string& path) const {
        std::vector<TarnelServiceStub::Request> found;
        for (const auto& request : stub.requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    TestCatalog catalog;
    KeyFiles keys{catalog};
    TarnelServiceStub stub;
    zk::log::Capture log;
    std::vector<std::string> extraSecrets;  // more texts that no log line may hold
};

// The same with the deployment readied, so that the client initialises.
class ReadiedUpkeepFixture : public UpkeepFixture {
protected:
    TarnelEnvironment environment{catalog};
    AMTarnel client;
};

}  // namespace zk::test::upkeep
