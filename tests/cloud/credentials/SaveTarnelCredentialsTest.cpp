// The deployment's service credential saved from its JSON document through
// the exported function: created once with its id kept in the global
// parameter, updated in place afterwards.
#include "cloud/TarnelExports.h"
#include "platform/db/DBFaults.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/cloud/credentials/CredentialFixture.h"

namespace {

using namespace zk::test;
using zk::db::faults::Point;

// The failure test also writes under this name, to push the next call into the update path. It has
// to stay the name the exported function uses, or savedId() would report -1 after a successful
// save.
constexpr const char* kParam = "Tarnel API Credential ID";

class SaveTarnelCredentials : public CredentialTest {
protected:
    // Gives -1 when the parameter does not exist, so that a missing id cannot be confused with a
    // stored one.
    int savedId() {
        int id = 0;
        const int rc = ZKGlobalParam::get(kParam, id);
        return rc == ZKGlobalParam::kGlobalParamNotSet ? -1 : id;
    }
    long long records() { return count("APP_CredentialRecord"); }
};

TEST_F(SaveTarnelCredentials, TheFirstCallCreatesTheRecordAndLaterOnesUpdateIt) {
    ASSERT_EQ(saveTarnelCredentials(minimalDocument().dump()), 0);
    const int id = savedId();
    EXPECT_EQ(id, number("SELECT id FROM APP_CredentialRecord WHERE name = 'N/A_1700000000'"));
    // The minimal document is stored as type 4 and the full one as type 7, so the later check of
    // this column shows that the update rewrites it.
    EXPECT_EQ(number("SELECT recordType FROM APP_CredentialRecord"), 4);

    // With the clock 60 seconds on, a name built again would end in 1700000060. Finding 1700000000
    // afterwards shows that the update keeps the first name.
    now += 60;
    ASSERT_EQ(saveTarnelCredentials(fullDocument().dump()), 0);
    EXPECT_EQ(savedId(), id) << "the parameter is not changed";
    EXPECT_EQ(records(), 1);
    const std::string where = " FROM APP_CredentialRecord WHERE id = " + std::to_string(id);
    EXPECT_EQ(catalog.text("SELECT name" + where), "N/A_1700000000");
    EXPECT_EQ(catalog.text("SELECT userName" + where), "svc-user");
    EXPECT_EQ(number("SELECT recordType" + where), 7);
    App::AdditionalCredInfo stored;
    // The column holds the serialised record with the token enciphered inside it, so it has to be
    // read back and deciphered before it can be compared.
    ASSERT_EQ(stored.unserializeXml(catalog.text("SELECT additionalInfo" + where)), 0);
    EXPECT_EQ(deciphered(textAt(stored.record(App::AdditionalCredInfo::kTarnelCredInfo),
                                App::TarnelCredInfo::kTarnelToken)),
              kToken);
    // Searches the raw columns for the Base64 forms as well, since a secret that was merely
    // encoded would pass a search for its plain text.
    for (const std::string column : {"password", "additionalInfo"}) {
        const std::string value = catalog.text("SELECT " + column + where);
        for (const std::string& secret : {kPassword, ZKCloudAuthLib::base64encode(kPassword), kToken,
                                          ZKCloudAuthLib::base64encode(kToken), kCertificate})
            EXPECT_EQ(value.find(secret), std::string::npos) << column;
    }
    expectNoSecretLogged();
}

TEST_F(SaveTarnelCredentials, AnEmptyTextWritesNothing) {
    // An empty text counts as success with nothing to do, unlike a text that is not JSON.
    EXPECT_EQ(saveTarnelCredentials(""), 0);
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(savedId(), -1);
}

// Each failure is logged and passes its code on; nothing is left half done
// but the record created before its id could be kept.
TEST_F(SaveTarnelCredentials, FailuresAreLoggedWithTheirCodes) {
    EXPECT_EQ(saveTarnelCredentials("not json"), AMTarnel::kNotJson);
    EXPECT_TRUE(log.contains("Error: Failed to unserialize tarnel info. ErrorCode[189]"));
    // An empty object parses, so it gets past the JSON check and fails with the general code 2
    // instead of 189.
    EXPECT_EQ(saveTarnelCredentials("{}"), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to unserialize tarnel info. ErrorCode[2]"));

    // The code of the database call, 1025, appears only in the inner log line. The outer line and
    // the caller get the general code 2.
    zk::db::faults::injectNext(Point::Call, 1025, "AppAddCMCredentials");
    EXPECT_EQ(saveTarnelCredentials(fullDocument().dump()), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to save credentials. ErrorCode[1025]"));
    EXPECT_TRUE(log.contains("Error: Failed to save tarnel info. ErrorCode[2]"));
    EXPECT_EQ(records(), 0);

    // the record's own transaction starts, the parameter's does not
    zk::db::faults::injectAfter(Point::Start, 1, 1025);
    EXPECT_EQ(saveTarnelCredentials(fullDocument().dump()), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to save tarnel info id. ErrorCode[1025]"));
    // The record stays without a saved id. It is the one record still counted at the end of the
    // test.
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(savedId(), -1);

    // An id that is set selects the update path. No record is expected to have id 77, so the
    // update fails and no record is created in its place.
    ASSERT_EQ(ZKGlobalParam::set(kParam, 77), 0);
    EXPECT_EQ(saveTarnelCredentials(fullDocument().dump()), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to update tarnel info. ErrorCode[2]"));

    // An unreadable id must not be treated as one that is not set: that would create a second
    // record, and the count below would be 2.
    ASSERT_EQ(ZKGlobalParam::set(kParam, std::string("not a number")), 0);
    EXPECT_EQ(saveTarnelCredentials(fullDocument().dump()), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to get tarnel info id. ErrorCode["));
    EXPECT_EQ(records(), 1);
    expectNoSecretLogged();
}

}  // namespace
