#pragma once
// The deployment's keys under the built-in provider 1 ("builtin"), an
// in-process service object, and the stored password key read back.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "tests/keys/KeysTestKit.h"

namespace zk::test {

class DeploymentKeysTest : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        addProvider(1, 1, 3, 256, "NULL", "builtin");
    }

    static ArchGetZkPwdV5EncryptionInfo_t storedPasswordKey() {
        ArchGetZkPwdV5EncryptionInfo_t row;
        EXPECT_EQ(amhx::deploymentkeys::readPasswordKey("", nullptr, row), 0);
        return row;
    }
    std::string passwordKey() {
        std::string text;
        EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 0);
        return text;
    }

    ArchiveManagerHX hx{nullptr};
};

}  // namespace zk::test
