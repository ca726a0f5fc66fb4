// The encryption mode that applies to a subclient's data: its own while its
// client encrypts, none while the client does not, a failure when either
// setting cannot be read.
#include <gtest/gtest.h>

#include "keys/wraps/AMEncryption.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using SubclientEncryptionFlag = zk::test::DataKeyTest;

TEST_F(SubclientEncryptionFlag, TheSubclientsModeWhileItsClientEncrypts) {
    setClientProperty(5, "Encryption", "1");
    setClientProperty(6, "Encryption", "0");
    setSubclientProperty(50, "Encryption", "2");
    setSubclientProperty(60, "Encryption", "3");
    struct Case {
        const char* name;
        int clientId, subclientId;
        int result, flag;
    } cases[] = {
        {"client encrypts", 5, 50, 0, 2},
        {"client does not encrypt", 6, 60, 0, 0},
        {"client without the setting", 7, 50, -1, 0},
        {"subclient without a mode", 5, 51, -1, 0},
    };
    for (const Case& c : cases) {
        int flag = 9;
        EXPECT_EQ(AMEncryption().getSubclientEncryptionFlag(c.clientId, c.subclientId, flag), c.result) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
    }
}

}  // namespace
