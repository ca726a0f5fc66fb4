// Reading the service's storage offer: the region filter of a library's
// provisioned storage (a region that is not an object is no region), and the
// texts that are not an offer.
#include <gtest/gtest.h>

#include "cloud/AMTarnel.h"
#include "platform/log/LogCapture.h"
#include "tests/cloud/storage/StorageRecords.h"

namespace tarnel::test {
namespace {

// Each element covers one shape of the region list: two regions, an object next to a plain string,
// no list at all, and the same name twice with different display names. The last element also has
// no storageClass, so its class list stays unset and describeOffer shows it as "-".
constexpr const char* kOffer = R"({"storageInformation":[
  {"type":100041,"region":[{"name":"west","displayName":"WEST"},{"name":"east","displayName":"EAST"}],
   "storageClass":[0,2],"replication":1},
  {"type":100042,"region":[{"name":"west","displayName":"WEST"},"north"],"storageClass":[1],"replication":3},
  {"type":100043,"storageClass":[3],"replication":2},
  {"type":100044,"region":[{"name":"east","displayName":"EAST"},{"name":"east","displayName":"EAST-2"}],
   "replication":1}]})";

TEST(TarnelStorageOfferParse, OnlyTheLibraryRegionFiltersAndElementsWithoutRegionsStay) {
    struct Case {
        const char* name;
        StorageSpec library;
        std::vector<std::string> entries;
    };
    // With the library in east, 100042 drops out because west is the one region left to it once
    // the string "north" is passed over, and 100044 keeps just the first of its two east entries.
    // 100043 names no region and so passes each filter. For a library in north, the string in
    // 100042 does not count as a match, which leaves 100043 alone.
    const Case cases[] = {
        {"no library storage: every region of every element",
         {},
         {"100041:west/WEST,east/EAST:0,2:1", "100042:west/WEST:1:3", "100043::3:2",
          "100044:east/EAST,east/EAST-2:-:1"}},
        {"library in east: only east, once; type, class and replication do not filter",
         {100042, {"east"}, std::vector<int>{1}, std::vector<int>{3}},
         {"100041:east/EAST:0,2:1", "100043::3:2", "100044:east/EAST:-:1"}},
        {"library in a region nobody offers", {100041, {"north"}}, {"100043::3:2"}},
    };
    for (const auto& c : cases) {
        AMTarnel tarnel;
        App::GetTarnelStorageInfoResp response;
        EXPECT_EQ(tarnel.parseStorageInfoJSON(kOffer, *storageInfo(c.library), response), 0) << c.name;
        EXPECT_EQ(describeOffer(response), c.entries) << c.name;
    }
}

TEST(TarnelStorageOfferParse, TextsThatAreNoOfferAreRefused) {
    struct Case {
        const char* text;
        int code;
        bool logged;
    };
    // The first three texts are well-formed JSON without a storageInformation array and give
    // kFailed. The last two, the empty text among them, cannot be parsed and give kNotJson.
    const Case cases[] = {
        {"{}", AMTarnel::kFailed, true},
        {R"({"storageInformation":{"type":100041}})", AMTarnel::kFailed, true},
        {"[1,2]", AMTarnel::kFailed, true},
        {"not json {", AMTarnel::kNotJson, false},
        {"", AMTarnel::kNotJson, false},
    };
    for (const auto& c : cases) {
        zk::log::Capture log;
        AMTarnel tarnel;
        App::GetTarnelStorageInfoResp response;
        EXPECT_EQ(tarnel.parseStorageInfoJSON(c.text, App::TarnelStorageInfo(), response), c.code) << c.text;
        // A refused text must leave the list unset, not set and empty.
        EXPECT_EQ(response.list(App::GetTarnelStorageInfoResp::kStorageInfo), nullptr) << c.text;
        const std::string line = std::string("Error: Invalid response received for Tarnel storage information [") +
                                 c.text + "]";
        EXPECT_EQ(log.contains(line), c.logged) << c.text;
        // For text that is not JSON the parser has to stay silent altogether, so the whole capture
        // is checked and not just the one line.
        if (!c.logged) {
            EXPECT_TRUE(log.lines().empty()) << c.text;
        }
    }
}

}  // namespace
}  // namespace tarnel::test
