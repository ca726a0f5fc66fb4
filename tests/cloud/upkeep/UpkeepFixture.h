#pragma once
// The request tests' fixture (a fresh catalogue, the service's stand-in, no
// secret in the log) with the test's password key, and no stored form of an
// enciphered secret in the log either.
#include <gtest/gtest.h>

#include "tests/cloud/requests/TarnelRequestFixture.h"
#include "tests/cloud/upkeep/UpkeepTestKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/RecordingProcedure.h"

namespace zk::test::upkeep {

using zk::test::TarnelEnvironment;

class UpkeepFixture : public tarnel::test::TarnelRequestFixture {
protected:
    void SetUp() override { g_recordedInputs.clear(); }
    void TearDown() override {
        extraSecrets.push_back("ZKP1:");
        TarnelRequestFixture::TearDown();
    }

    KeyFiles keys{catalog};
};

// The same with the deployment readied, so that the client initialises.
class ReadiedUpkeepFixture : public UpkeepFixture {
protected:
    TarnelEnvironment environment{catalog};
    AMTarnel client;
};

}  // namespace zk::test::upkeep
