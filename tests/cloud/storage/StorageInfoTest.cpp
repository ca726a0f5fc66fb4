// Asking the service for its storage offer, for any library or for the
// region of a library that already has provisioned storage.
#include <gtest/gtest.h>

#include "platform/db/DBFaults.h"
#include "tests/cloud/requests/TarnelRequestFixture.h"
#include "tests/cloud/storage/StorageRecords.h"

namespace tarnel::test {
namespace {

// These tests run AMTarnel::getStorageInfo, which looks up the region of the library's provisioned
// storage, posts the list of storage types to the service, parses the offer and writes it to the
// response record. The library matters just for what is kept of the answer: the request body is
// the same with and without one. SetUp stores a region for library 10, and the tests vary the
// library id, the service's answer or a database fault. One test reads the response by literal
// field numbers, as the offer's readers do.
constexpr const char* kInfoPath = "/api/provision/storage/information";
// The three types differ in their regions: the first has west and east, the second has just west,
// and the third has none. For a library in east this shows an entry cut down, an entry dropped and
// an entry kept because it names no region.
constexpr const char* kOffer = R"({"storageInformation":[
  {"type":100041,"region":[{"name":"west","displayName":"WEST"},{"name":"east","displayName":"EAST"}],
   "storageClass":[0],"replication":1},
  {"type":100042,"region":[{"name":"west","displayName":"WEST"}],"replication":3},
  {"type":100043,"replication":2}]})";

// The request as its callers build it, by their own field numbers: the
// library record in field 1, the library id in its field 0.
std::unique_ptr<App::GetTarnelStorageInfoReq> requestFor(std::optional<long long> libraryId) {
    auto request = std::make_unique<App::GetTarnelStorageInfoReq>();
    // Without an id the request has no library record at all, which is a different input from a
    // library with id 0.
    if (!libraryId) return request;
    auto library = std::make_unique<ZkEntities::LibraryEntity>();
    library->setNumber({0, 0}, *libraryId);
    request->setRecord({1, 1}, std::move(library));
    return request;
}

class TarnelStorageInfo : public TarnelRequestFixture {
protected:
    void SetUp() override {
        // Library 10 has storage in east; library 20 has none.
        ASSERT_EQ(catalog.exec("INSERT INTO MMTarnelStorage (deviceId, libraryId, licenseType, regionName,"
                               " regionDisplayName) VALUES (1, 10, 100042, 'east', 'EAST')"),
                  0);
    }

    // The order of these two members matters: the environment has to be ready before the client is
    // built, and members are built in the order they are declared.
    TarnelEnvironment env{catalog};
    AMTarnel tarnel;
};

TEST_F(TarnelStorageInfo, AsksForTheTenTypesAndFiltersByTheLibrarysRegion) {
    // Each text reads type:regions:classes:replications, with a region as name/display name. A
    // dash stands for absent classes, and an entry without regions leaves that part empty.
    const std::vector<std::string> everything = {"100041:west/WEST,east/EAST:0:1", "100042:west/WEST:-:3",
                                                 "100043::-:2"};
    struct Case {
        const char* name;
        std::optional<long long> libraryId;
        std::vector<std::string> entries;
    };
    // Ids 0 and -3 count as no library, and a library without a stored region is not an error
    // either. The wide id is 4294967306, whose low 32 bits are 10; cut to an int it would give the
    // two entries of library 10 instead of the whole offer.
    const Case cases[] = {
        {"no library", std::nullopt, everything},
        {"library 0", 0, everything},
        {"library -3", -3, everything},
        {"library without provisioned storage", 20, everything},
        {"library in east", 10, {"100041:east/EAST:0:1", "100043::-:2"}},
        {"library too wide for its column: never library 10", (1LL << 32) + 10, everything},
    };
    for (const auto& c : cases) {
        stub.answer("POST", kInfoPath, {{200, kOffer}});
        App::GetTarnelStorageInfoResp response;
        EXPECT_EQ(tarnel.getStorageInfo(*requestFor(c.libraryId), response), 0) << c.name;
        EXPECT_EQ(describeOffer(response), c.entries) << c.name;
    }
    const auto requests = requestsTo(kInfoPath);
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        // The same body is expected for the library in east too, so the filtering is done on the
        // answer and not by the service.
        EXPECT_EQ(request.body, R"({"type":[100041,100042,100043,100044,100045,100046,100047,100048,100049,100050]})");
        EXPECT_TRUE(request.headersPresent && request.signatureMatches) << request.fault;
    }
}

// The components that read the offer address its fields by their own numbers,
// not through our record classes: each field by its literal index, tag and
// (for the lists of numbers) check values.
TEST_F(TarnelStorageInfo, OfferIsWrittenInTheFieldsItsReadersAddress) {
    stub.answer("POST", kInfoPath,
                {{200, R"({"storageInformation":[{"type":100042,"region":[{"name":"west","displayName":"West US"}],
                           "storageClass":[2,5],"replication":3}]})"}});
    App::GetTarnelStorageInfoResp response;
    // The default request names no library, so no region filter touches the entry.
    ASSERT_EQ(tarnel.getStorageInfo(App::GetTarnelStorageInfoReq(), response), 0);
    const auto* entries = response.list({1, 1});
    // Must stop the test when it fails, because front() is dereferenced next; the null check comes
    // first for the same reason.
    ASSERT_TRUE(entries && entries->size() == 1) << "the offer is the list of field 1";
    const VLMessageBase& entry = *entries->front();
    const auto* regions = entry.list({2, 2});
    ASSERT_TRUE(regions && regions->size() == 1) << "an entry's regions are the list of field 2";
    const VLMessageBase& region = *regions->front();
    struct Field {
        const char* name;
        // A reference into the response record, which must therefore outlive the table.
        const VLMessageBase& record;
        int index;
        int tag;
        int check;  // 0: a plain field; else the list of numbers of the entry's check value 3179 and this one
        std::string value;
    };
    const Field fields[] = {
        {"storage type", entry, 1, 1, 0, "100042"},
        {"storage classes", entry, 3, 3, 3, "2,5"},
        {"replications", entry, 4, 4, 4, "3"},
        {"region name", region, 1, 1, 0, "west"},
        {"region display name", region, 6, 6, 0, "West US"},
    };
    for (const Field& f : fields) {
        // The dash remains when the field is found neither as a number nor as a text, so a field
        // written under another index or tag fails with a readable value. Replications are read as
        // a list although the service sends the single number 3.
        std::string value = "-";
        if (f.check) {
            value = joined(f.record.getlistint(f.index, f.tag, 3179, f.check));
        } else if (const long long* number = f.record.number({f.index, f.tag})) {
            value = std::to_string(*number);
        } else if (const std::string* text = f.record.text({f.index, f.tag})) {
            value = *text;
        }
        EXPECT_EQ(value, f.value) << f.name;
    }
}

TEST_F(TarnelStorageInfo, FailuresAreLoggedAndPassedOn) {
    struct Case {
        const char* name;
        std::vector<TarnelServiceStub::Answer> answers;
        int code;
        const char* line;
    };
    // The last two answers have status 200 and fail in parsing: valid JSON without the expected
    // list gives 2, and text that is not JSON gives 189. Both log lines quote the answer as it
    // came.
    const Case cases[] = {
        {"service out of storage", {{507, "{}"}}, 20208,
         "Error: Failed to retrieve Tarnel storage information. ErrorCode[20208]"},
        {"no offer in the response", {{200, R"({"offer":[]})"}}, 2,
         R"(Error: Failed to parse response [{"offer":[]}]. ErrorCode[2])"},
        {"response that is not JSON", {{200, "<html/>"}}, 189,
         "Error: Failed to parse response [<html/>]. ErrorCode[189]"},
    };
    for (const auto& c : cases) {
        stub.answer("POST", kInfoPath, c.answers);
        App::GetTarnelStorageInfoResp response;
        EXPECT_EQ(tarnel.getStorageInfo(App::GetTarnelStorageInfoReq(), response), c.code) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name;
    }
}

TEST_F(TarnelStorageInfo, LibraryThatCannotBeReadStopsBeforeTheRequest) {
    // The log line carries the database error 2011, while the caller gets 2. The id must be one
    // that is looked up, since 0 or a negative id counts as no library.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "MMGetTarnelStorage");
    App::GetTarnelStorageInfoResp response;
    EXPECT_EQ(tarnel.getStorageInfo(*requestFor(10), response), 2);
    EXPECT_TRUE(log.contains("Error: Failed to get Tarnel storage info for Library[10]. ErrorCode[2011]"));
    // The region is read before anything is sent, so a failed lookup costs no request and does not
    // fall back to the unfiltered offer.
    EXPECT_TRUE(stub.requests().empty());
}

// Built without the fixture, whose environment would let the client initialise.
TEST(TarnelStorageInfoUninitialised, ClientThatCannotInitialiseSendsNothing) {
    zk::test::TestCatalog catalog;
    TarnelServiceStub stub;
    zk::log::Capture log;
    TarnelEnvironment env(catalog, {.setParameter = false});
    AMTarnel tarnel;
    App::GetTarnelStorageInfoResp response;
    EXPECT_EQ(tarnel.getStorageInfo(App::GetTarnelStorageInfoReq(), response), 2);
    EXPECT_TRUE(log.contains("Error: Failed to initialize Tarnel context. ErrorCode[2]"));
    EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
}  // namespace tarnel::test
