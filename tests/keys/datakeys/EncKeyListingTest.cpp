// The keys of listed archive files of one copy, freed of their RSA wrap for a
// reader: every wrap path and which wrap wins when bits are combined, what a
// caller from outside the process may have, and the failures that end the
// listing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBFaults.h"
#include "platform/msg/EncKeyListMsgs.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using zk::test::clientKeyPair;
using zk::test::TestKeyPair;

// Company 9's pair here: another than the copy's, so that a key opened with
// the wrong one of the two fails.
const TestKeyPair& companyPair() {
    static const TestKeyPair pair = zk::test::makeKeyPair();
    return pair;
}

class EncKeyListing : public zk::test::WrappedKeysTest {
protected:
    void SetUp() override {
        WrappedKeysTest::SetUp();
        ASSERT_EQ(catalog.exec("DELETE FROM ArchCompanyEncProperties WHERE CompanyId = 9"), 0);
        giveOwnerPair(kEntityCompany, 9, 1, companyPair());
        // Archive files of client 5 on copy 101: 3 plain, 4 under the copy's
        // pair, 5 under company 9's, 6 under the client's; 1 has no key. 8
        // and 10 carry two bits over one wrap: company (0x12) and copy (0x3).
        for (int i = 0; i < 4; ++i) keys.push_back(Zkc::getRand(32));
        ZkcBucket copyWrapped = keys[1], companyWrapped = keys[2];
        int encRSA = 0;
        ASSERT_EQ(enc.getCopyRSAEncryptedKey(101, copyWrapped, encRSA, 0), 0);
        ASSERT_EQ(enc.getCompanyRSAEncryptedKey(9, companyWrapped, encRSA, 0), 0);
        addArchFileCopy(3, 50, 101, 0, Zkc::wrapKeyToHex(keys[0], false));
        addArchFileCopy(4, 50, 101, kEncRSACopy, Zkc::wrapKeyToHex(copyWrapped, false));
        addArchFileCopy(5, 50, 101, kEncRSACompany, Zkc::wrapKeyToHex(companyWrapped, false));
        addArchFileCopy(6, 50, 101, kEncRSAClient,
                        Zkc::wrapKeyToHex(Zkc::encryptDataKey(keys[3], clientKeyPair().publicKey), false));
        addArchFileCopy(8, 50, 101, kEncRSACompany | kEncRSACopy, Zkc::wrapKeyToHex(companyWrapped, false));
        addArchFileCopy(10, 50, 101, kEncRSACopy | kEncRSAClient, Zkc::wrapKeyToHex(copyWrapped, false));
        // 11: key type 0, whatever text was left: no key.
        addArchFileCopy(11, 50, 101, 0, Zkc::wrapKeyToHex(keys[0], false));
        ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET encKeyType = 0 WHERE archFileId = 11"), 0);
    }
    void setRestoreAccess(const char* mode) {
        ASSERT_EQ(catalog.exec(std::string("UPDATE APP_ClientProp SET attrVal = '") + mode +
                               "' WHERE componentNameId = 5 AND attrName = 'Restore Access'"),
                  0);
    }

    int list(const std::vector<int32_t>& ids, long long rawHex, KeyListCaller caller, long long quadrelId = 2,
             long long copyId = 101) {
        request = std::make_unique<App::GetEncKeysReq>();
        reply = std::make_unique<App::GetEncKeysResp>();
        request->setNumber(App::GetEncKeysReq::kQuadrelId, quadrelId);
        request->setNumber(App::GetEncKeysReq::kArchCopyId, copyId);
        request->setNumber(App::GetEncKeysReq::kRawKeyHex, rawHex);
        request->archFileIdList = ids;
        App::GetEncKeysReq* req = request.get();
        App::GetEncKeysResp* resp = reply.get();
        return enc.getEncKeys(req, resp, caller);
    }
    struct Entry {
        long long archFileId, encType, keyLen;
        std::string encKey;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> entries() const {
        std::vector<Entry> out;
        if (const auto* listed = reply->list(App::GetEncKeysResp::kEncKeyList))
            for (const auto& e : *listed)
                out.push_back({*e->number(App::ArchFileEncKey::kArchFileId), *e->number(App::ArchFileEncKey::kEncType),
                               *e->number(App::ArchFileEncKey::kKeyLen), *e->text(App::ArchFileEncKey::kEncKey)});
        return out;
    }

    std::vector<ZkcBucket> keys;
    std::unique_ptr<App::GetEncKeysReq> request;
    std::unique_ptr<App::GetEncKeysResp> reply;
};

TEST_F(EncKeyListing, EveryWrapIsOpenedAndListedInRequestOrder) {
    for (long long rawHex : {0, 1}) {
        auto text = [&](const ZkcBucket& key) { return rawHex ? Zkc::bin2hex(key) : Zkc::wrapKeyToHex(key, false); };
        // File 9 has no copy on 101; file 1 is listed without a key.
        ASSERT_EQ(list({6, 5, 9, 4, 3, 1, 8, 10, 11}, rawHex, KeyListCaller::InProcess), 0) << rawHex;
        EXPECT_EQ(entries(), (std::vector<Entry>{{6, 3, 256, text(keys[3])},
                                                 {5, 3, 256, text(keys[2])},
                                                 {4, 3, 256, text(keys[1])},
                                                 {3, 3, 256, text(keys[0])},
                                                 {1, 3, 256, ""},
                                                 {8, 3, 256, text(keys[2])},
                                                 {10, 3, 256, text(keys[1])},
                                                 {11, 0, 0, ""}}))
            << rawHex;
        EXPECT_EQ(*reply->number(App::GetEncKeysResp::kQuadrelId), 2);
        EXPECT_EQ(*reply->number(App::GetEncKeysResp::kArchCopyId), 101);
    }
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    EXPECT_TRUE(amhx::keys::restoreKeyMap.empty());  // the company's key was opened for the call alone
}

// A deployment or copy too wide for its column names no key: the list is
// refused, never answered with the keys of deployment 2 or copy 101.
TEST_F(EncKeyListing, IdsTooWideForTheirColumnsListNoKey) {
    const struct {
        long long quadrelId, copyId;
    } cases[] = {{(1LL << 32) + 2, 101}, {2, (1LL << 32) + 101}};
    for (const auto& c : cases) {
        EXPECT_EQ(list({3, 4}, 0, KeyListCaller::InProcess, c.quadrelId, c.copyId), 2) << c.quadrelId << "/" << c.copyId;
        EXPECT_TRUE(entries().empty());
    }
    EXPECT_TRUE(log.contains("Error: the deployment or copy of the list does not fit its column."));
}

// A caller from outside the process gets wrapped key text, never plain key
// bytes, and a key under the client's RSA key only where the client's
// restores open its private key with the built-in pass-phrase too.
TEST_F(EncKeyListing, ACallerFromOutsideGetsNoPlainBytesAndNoKeyThatNeedsTheUsersPassPhrase) {
    EXPECT_EQ(list({3}, 1, KeyListCaller::RemoteRequest), -1);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(log.contains("are not handed out to a request from outside the process"));
    struct Case {
        const char* restoreAccess;
        KeyListCaller caller;
        int result;
        size_t listed;
    } cases[] = {
        {"0", KeyListCaller::RemoteRequest, 0, 2},
        {"1", KeyListCaller::RemoteRequest, -1, 1},
        {"2", KeyListCaller::RemoteRequest, -1, 1},
        {"1", KeyListCaller::InProcess, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("restore access ") + c.restoreAccess);
        setRestoreAccess(c.restoreAccess);
        EXPECT_EQ(list({3, 6}, 0, c.caller), c.result);
        ASSERT_EQ(entries().size(), c.listed);
        EXPECT_EQ(entries()[0].encKey, Zkc::wrapKeyToHex(keys[0], false));
        if (c.listed == 2) {
            EXPECT_EQ(entries()[1].encKey, Zkc::wrapKeyToHex(keys[3], false));
        }
    }
    EXPECT_TRUE(log.contains("Error: the key of archive file [6] quadrelId [2] archCopyId [101] needs the pass-phrase "
                             "of its client's user and is not handed out to a request from outside the process."));
}

TEST_F(EncKeyListing, AFailureEndsTheListingKeepingWhatWasListed) {
    struct Case {
        const char* line;
        std::function<void()> arrange;
        std::vector<int32_t> ids;
        int result;
        size_t listed;
    } cases[] = {
        {"Unable to decrypt using copy[100] Private key for archFileId [4] quadrelId [2] archCopyId [101]. ErrorCode [-1].",
         [&] { ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone'"), 0); },
         {3, 1, 4},
         -1,
         2},
        {"Unable to decrypt using company Private key for archFileId [5] quadrelId [2] archCopyId [101]. ErrorCode [-1].",
         [&] {
             ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = '11' WHERE attrName = 'Company Id'"), 0);
         },
         {5},
         -1,
         0},
        {"Error: Failed to decrypt key for archFileId [7] quadrelId [2] archCopyId [101]. ErrorMessage[",
         [&] { addArchFileCopy(7, 50, 101, kEncRSAClient, "not a key text"); },
         {3, 7},
         153,
         1},
        {"ArchFileEncKeyCursor failed for archFileId [SELECT 3] quadrelId [2] archCopyId [101]: ",
         [] { zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archFileEncKeyCursor"); },
         {3},
         2,
         0},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(list(c.ids, 0, KeyListCaller::InProcess), c.result) << c.line;
        EXPECT_EQ(entries().size(), c.listed) << c.line;
        EXPECT_EQ(reply->number(App::GetEncKeysResp::kQuadrelId), nullptr) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

// The component that asks knows the messages only by their numbers: the
// record types and the field pairs of the request, the reply and its entries.
TEST_F(EncKeyListing, TheMessagesAreReadAndFilledByTheirNumbers) {
    auto req = std::make_unique<App::GetEncKeysReq>();
    ASSERT_EQ(req->unserializeXml("<r type=\"30.2603\"><n f=\"1.1\">2</n><n f=\"1.2\">101</n><n f=\"1.4\">1</n></r>"), 0);
    req->archFileIdList = {3, 1};
    auto resp = std::make_unique<App::GetEncKeysResp>();
    App::GetEncKeysReq* in = req.get();
    App::GetEncKeysResp* out = resp.get();
    ASSERT_EQ(enc.getEncKeys(in, out, KeyListCaller::InProcess), 0);
    std::string xml;
    resp->serializeXml(xml);
    const auto entry = [](const std::string& archFile, const std::string& key) {
        return "<r type=\"30.2605\"><n f=\"1.1\">" + archFile +
               "</n><n f=\"1.2\">3</n><n f=\"1.3\">256</n><t f=\"1.4\">" + key + "</t></r>";
    };
    EXPECT_EQ(xml, "<r type=\"30.2604\"><n f=\"1.1\">2</n><n f=\"1.2\">101</n><l f=\"1.3\">" +
                       entry("3", Zkc::bin2hex(keys[0])) + entry("1", "") + "</l></r>");
}

}  // namespace
