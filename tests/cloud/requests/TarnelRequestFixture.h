#pragma once
// A fresh catalogue with the deployment readied for the service's stand-in,
// and a check after every test that no secret reached the log.
#include <gtest/gtest.h>

#include <string>

#include "cloud/AMTarnel.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/log/LogCapture.h"
#include "tests/cloud/support/TarnelServiceStub.h"

namespace tarnel::test {

using zk::test::TarnelEnvironment;
using zk::test::TarnelServiceStub;

class TarnelRequestFixture : public ::testing::Test {
protected:
    void TearDown() override {
        std::vector<std::string> secrets = {TarnelEnvironment::kServiceToken, TarnelEnvironment::kAccessToken,
                                            "Authorization"};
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

    zk::test::TestCatalog catalog;
    TarnelServiceStub stub;
    zk::log::Capture log;
    std::vector<std::string> extraSecrets;  // more texts that no log line may hold
};

}  // namespace tarnel::test
