// A copy's region mappings of a subclient, as callers ask for them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/mediaagentqueries/RegionMapMsgs.h"
#include "tests/support/TestCatalog.h"

namespace {

// Each test posts a region map request to an ArchiveManagerHX over an in-process network, then
// checks the reply's status and count together with the entries it carried. The entries hang off
// the reply by pointer and are freed by the sender, so a sink copies them into mappings while the
// send is still running. After a post, compare mappings and leave the entries pointer of the
// returned reply alone. SetUp must run first, since it both fills the catalogue and installs that
// sink.
struct Mapping {
    uint32_t src;
    std::string srcName, srcCode;
    uint32_t dest;
    std::string destName, destCode;
    bool operator==(const Mapping&) const = default;
};

// The name and the code use different letters, so a reply that swapped the two would not compare
// equal.
const std::string kLongName(1024, 'n');
const std::string kLongCode(1024, 'c');

// Copy 101 maps subclient 500's data from regions 1, 2 and 3 (region 3 with a
// name and code of the full width) and subclient 501's from region 1.
class CopyAppRegionMapTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // The rows of subclient 500 go in with source regions 3, 1, 2 while the tests expect 1, 2,
        // 3, so insertion order alone cannot satisfy them. The row of subclient 501 shares copy
        // and source region with one of them and must stay out of 500's list.
        ASSERT_EQ(catalog.exec("INSERT INTO App_CloudVendorRegion (id, name, code) VALUES (1, 'US East', 'us-east-1'),"
                               " (2, 'US West', 'us-west-2'), (3, '" + kLongName + "', '" + kLongCode + "');"
                               "INSERT INTO ArchCopyAppRegionMap (CopyId, AppId, SrcRegionId, DestRegionId) VALUES"
                               " (101, 500, 3, 1), (101, 500, 1, 2), (101, 500, 2, 3), (101, 501, 1, 1)"),
                  0);
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t) {
            mappings.clear();
            const auto* reply = static_cast<const ZKA_GetCopyAppRegionMapResp_t*>(data);
            for (uint32_t i = 0; i < reply->count; ++i) {
                const CopyAppRegionMap_t& e = reply->entries[i];
                // Mapping holds std::string members, so this copies the characters and the result
                // outlives the entry list.
                mappings.push_back({e.srcRegionId, e.srcRegionName, e.srcRegionCode, e.destRegionId, e.destRegionName,
                                    e.destRegionCode});
            }
        });
    }

    // Clears the recorded replies and the mappings first, so that nothing from an earlier call can
    // satisfy a check. If no reply arrives, the size check records the failure and a default reply
    // comes back instead of an index into an empty list.
    ZKA_GetCopyAppRegionMapResp_t mapOf(int copyId, int appId, int srcRegionId) {
        net.clearReplies();
        mappings.clear();
        ZKA_GetCopyAppRegionMapReq_t req;
        req.copyId = copyId;
        req.appId = appId;
        req.srcRegionId = srcRegionId;
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        hx.post(0x0D0001BB, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return net.replies().empty() ? ZKA_GetCopyAppRegionMapResp_t{}
                                     : net.replies()[0].as<ZKA_GetCopyAppRegionMapResp_t>();
    }

    // These three depend on their order: the session takes the address of the network and the
    // handler that of the session, and destruction runs in reverse.
    InProcessNetwork net{"ma1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX hx{&session};
    std::vector<Mapping> mappings;
};

TEST_F(CopyAppRegionMapTest, TheMappingsOfASourceRegionOrOfAll) {
    auto reply = mapOf(101, 500, 1);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.count, 1u);
    EXPECT_EQ(mappings, (std::vector<Mapping>{{1, "US East", "us-east-1", 2, "US West", "us-west-2"}}));
    // Source region 0 stands for all source regions of the copy and subclient.
    reply = mapOf(101, 500, 0);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.count, 3u);
    EXPECT_EQ(mappings, (std::vector<Mapping>{{1, "US East", "us-east-1", 2, "US West", "us-west-2"},
                                              {2, "US West", "us-west-2", 3, kLongName, kLongCode},
                                              {3, kLongName, kLongCode, 1, "US East", "us-east-1"}}));
}

TEST_F(CopyAppRegionMapTest, AnInvalidCopyIsRefusedAndNoMappingIsAnError) {
    zk::log::Capture capture;
    // Zero and a negative id are both refused with status 9, which keeps a bad parameter apart
    // from the status 2 of a lookup that finds nothing.
    for (int copyId : {0, -1}) {
        const auto reply = mapOf(copyId, 500, 1);
        EXPECT_EQ(reply.status, 9u) << copyId;
        EXPECT_EQ(reply.count, 0u) << copyId;
    }
    EXPECT_TRUE(capture.contains("Invalid parameter: copyId [-1]"));
    // Three ways to find no row: subclient 502 has no mapping at all, 501 has none from region 2,
    // and copy 102 has none for any subclient.
    for (auto [copyId, appId, srcRegionId] : {std::tuple{101, 502, 1}, std::tuple{101, 501, 2}, std::tuple{102, 500, 1}}) {
        const auto reply = mapOf(copyId, appId, srcRegionId);
        EXPECT_EQ(reply.status, 2u) << copyId << "/" << appId << "/" << srcRegionId;
        EXPECT_EQ(reply.count, 0u);
        EXPECT_TRUE(mappings.empty());
    }
    EXPECT_TRUE(capture.contains("for copy [102] appId [500] and srcRegionId [1]. ErrorCode [100]."));
}

TEST_F(CopyAppRegionMapTest, ADatabaseErrorIsAnErrorAndAFailedSendFreesTheList) {
    // Without this fault the same request finds one mapping, as the first test shows, so status 2
    // here comes from the failed procedure call.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGetCopyAppRegionMap");
    const auto reply = mapOf(101, 500, 1);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.count, 0u);
    zk::log::Capture capture;
    net.setFailSends(true);
    // The request is built by hand because mapOf expects exactly one recorded reply, which does
    // not fit a send that fails.
    ZKA_GetCopyAppRegionMapReq_t req;
    req.copyId = 101;
    req.appId = 500;
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    hx.post(0x0D0001BB, 0, &buffer);  // the sanitizer sees the entries freed
    EXPECT_TRUE(capture.contains("Falied to send response ZKA_GET_COPY_APP_REGION_MAP_RESP"));
}

}  // namespace
