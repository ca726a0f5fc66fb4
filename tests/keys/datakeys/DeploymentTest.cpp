// A deployment's GUID and name, and no text for a deployment the catalogue
// does not have.
#include <gtest/gtest.h>

#include "keys/datakeys/ZKQuadrel.h"
#include "tests/keys/KeysTestKit.h"

namespace {

using Deployment = zk::test::KeysTest;

TEST_F(Deployment, GuidAndNameOfAKnownDeploymentOnly) {
    std::string guid, name;
    EXPECT_EQ(ZKQuadrel().getQuadrelGUID(guid), 0);
    EXPECT_EQ(guid, "guid-1");
    EXPECT_EQ(ZKQuadrel(ZKQuadrel::kLocal).getQuadrelName(name), 0);
    EXPECT_EQ(name, "LocalCS");

    guid = "kept";
    name = "kept";
    EXPECT_EQ(ZKQuadrel(9).getQuadrelGUID(guid), 100);
    EXPECT_EQ(ZKQuadrel(9).getQuadrelName(name), 100);
    EXPECT_EQ(guid, "kept");
    EXPECT_EQ(name, "kept");
}

}  // namespace
