// Stored data keys wrapped under the public key of a copy, a company or a
// client, freed again by the unwrap their encRSA names, and the ways that fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBFaults.h"
#include "platform/seams/Seams.h"
#include "tests/keys/DataKeyTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::test::clientKeyPair;

constexpr int kUnreachable = 0x500000EC;

using RSAKeyUnwraps = zk::test::WrappedKeysTest;

TEST_F(RSAKeyUnwraps, EachWrapComesBackThroughTheDispatch) {
    struct Case {
        const char* name;
        std::function<int(ZkcBucket&, int&)> wrap;
        long long job;
    } cases[] = {
        {"copy", [&](ZkcBucket& key, int& encRSA) { return enc.getCopyRSAEncryptedKey(101, key, encRSA, kJob); }, kJob},
        {"copy, no job", [&](ZkcBucket& key, int& encRSA) { return enc.getCopyRSAEncryptedKey(101, key, encRSA, 0); }, 0},
        {"company", [&](ZkcBucket& key, int& encRSA) { return enc.getCompanyRSAEncryptedKey(9, key, encRSA, kJob); }, kJob},
        {"company, no job",
         [&](ZkcBucket& key, int& encRSA) { return enc.getCompanyRSAEncryptedKey(9, key, encRSA, 0); }, 0},
        {"client",
         [&](ZkcBucket& key, int& encRSA) {
             key = Zkc::encryptDataKey(key, clientKeyPair().publicKey);
             encRSA = kEncRSAClient;
             return 0;
         },
         kJob},
    };
    for (const Case& c : cases) {
        ZkcBucket wrapped = dataKey;
        int encRSA = 0;
        ASSERT_EQ(c.wrap(wrapped, encRSA), 0) << c.name;
        ASSERT_NE(wrapped, dataKey) << c.name;
        ZkcBucket out;
        // Client and company ids 0: looked up by the archive file.
        EXPECT_EQ(enc.getRSADecryptedKey(c.job, 2, 101, 0, 0, 1, encRSA, wrapped, out), 0) << c.name;
        EXPECT_EQ(out, dataKey) << c.name;
    }
    // Copies 100 and 101 share one cached key; the job kept its client's and
    // company's, the calls without a job kept nothing.
    CopyPriKey entry;
    EXPECT_TRUE(amhx::keys::findCopyPriKey(100, entry));
    EXPECT_FALSE(amhx::keys::findCopyPriKey(101, entry));
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    ASSERT_EQ(amhx::keys::restoreKeyMap.size(), 1u);
    EXPECT_EQ(amhx::keys::restoreKeyMap.at(kJob).companyPriKeys.at(9), zk::test::ownerKeyPair().privateKey);
    EXPECT_EQ(amhx::keys::restoreKeyMap.at(kJob).clientPriKeys.at(5), clientKeyPair().privateKey);
}

// The client's and the company's private keys are kept for the restore job:
// a job too wide for its column has none and is refused, never given job
// 700's.
TEST_F(RSAKeyUnwraps, AJobTooWideForItsColumnGetsNoKeptKey) {
    const ZkcBucket byClient = Zkc::encryptDataKey(dataKey, clientKeyPair().publicKey);
    ZkcBucket byCompany = dataKey;
    int encRSA = 0;
    ASSERT_EQ(enc.getCompanyRSAEncryptedKey(9, byCompany, encRSA, kJob), 0);
    ZkcBucket out;
    ASSERT_EQ(enc.getClientRSADecryptedKey(5, 1, 2, 101, byClient, out, kJob), 0);
    ASSERT_EQ(enc.getCompanyRSADecryptedKey(9, 1, 2, 101, byCompany, out, kJob), 0);
    constexpr long long kWide = (1LL << 32) + kJob;
    ZkcBucket wide;
    EXPECT_EQ(enc.getClientRSADecryptedKey(5, 1, 2, 101, byClient, wide, kWide), -1);
    EXPECT_EQ(enc.getCompanyRSADecryptedKey(9, 1, 2, 101, byCompany, wide, kWide), -1);
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(log.contains("Error: Invalid jobId [4294967996]"));
}

TEST_F(RSAKeyUnwraps, DispatchAnswersOnlyTheWrapsItKnows) {
    const ZkcBucket wrapped = Zkc::getRand(16), before = Zkc::getRand(8);
    struct Case {
        int encRSA;
        long long job;
        int result;
        bool keySetToWrapped;
    } cases[] = {
        {0, kJob, 0, true},                 // not wrapped: the stored bytes are the key
        {kEncRSACopyMode3, kJob, 0, false},  // how the copy's pair is read, no wrap
        {0x4, kJob, 153, false},
        {0x20, kJob, 153, false},
        {kEncRSAClient, 0, 153, false},  // a client's key needs the job's restore keys
        {kEncRSACompany, 0, 153, false},  // and a company's too
    };
    for (const Case& c : cases) {
        ZkcBucket out = before;
        EXPECT_EQ(enc.getRSADecryptedKey(c.job, 2, 101, 5, 9, 1, c.encRSA, wrapped, out), c.result) << c.encRSA;
        EXPECT_EQ(out, c.keySetToWrapped ? wrapped : before) << c.encRSA;
    }
    EXPECT_TRUE(log.contains("Error: Invalid jobId [0]"));
    EXPECT_TRUE(log.contains("Error: encRSA [4] of archFileId [1] copyId [101] names no RSA key"));
    EXPECT_TRUE(log.contains("Failed to decrypt data key with company RSA for companyId[9], copyId[101]."));
}

// The copy's pair is read with operation 3 for a key of mode 3, with 0 otherwise.
TEST_F(RSAKeyUnwraps, TheCopysPairIsReadAsTheKeysModeSays) {
    zk::test::ProcedureStandIn recording("archCopyEncryptionInfo", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    for (const int encRSA : {kEncRSACopyMode3, 0x4}) {
        ZkcBucket out;
        EXPECT_EQ(enc.getCopyRSADecryptedKey(101, dataKey, out, kJob, encRSA), -1);  // no row answered
    }
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 2u);
    EXPECT_EQ(zk::test::g_recordedInputs[0], (zk::db::DBRowValues{101LL, 3LL, std::string()}));
    EXPECT_EQ(zk::test::g_recordedInputs[1], (zk::db::DBRowValues{101LL, 0LL, std::string()}));
}

TEST_F(RSAKeyUnwraps, FailuresGiveMinusOneWithTheirLine) {
    const ZkcBucket garbage = Zkc::getRand(128);
    ZkcBucket wrapped = dataKey;
    int encRSA = 0;
    ASSERT_EQ(enc.getCopyRSAEncryptedKey(100, wrapped, encRSA, kJob), 0);
    struct Case {
        const char* line;
        std::function<int(ZkcBucket&)> unwrap;
    } cases[] = {
        {"Error: failed to get copy encrypiton info from database for copyId [100] encRSA [2]",
         [&](ZkcBucket& out) {
             zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archCopyEncryptionInfo");
             return enc.getCopyRSADecryptedKey(100, wrapped, out, kJob, 2);
         }},
        {"Error: Failed to decrypt key using RSA priKey for copy [100]",
         [&](ZkcBucket& out) { return enc.getCopyRSADecryptedKey(100, garbage, out, kJob, 2); }},
        {"Failed to find copy priKey in map for jobId [700] copyId [0]",  // copy 0 names no copy
         [&](ZkcBucket& out) { return enc.getCopyRSADecryptedKey(0, wrapped, out, kJob, 2); }},
        {"Failed to get client id for archFile [99] quadrel [2] copy [100].",
         [&](ZkcBucket& out) { return enc.getClientRSADecryptedKey(0, 99, 2, 100, wrapped, out, kJob); }},
        {"Failed to find client priKey in map for jobId [700] clientId [6]",
         [&](ZkcBucket& out) { return enc.getClientRSADecryptedKey(0, 2, 2, 101, wrapped, out, kJob); }},
        {"Error: Failed to decrypt key using client RSA priKey for archFile [1] quadrel [2] copy [101]",
         [&](ZkcBucket& out) { return enc.getClientRSADecryptedKey(5, 1, 2, 101, garbage, out, kJob); }},
        {"Failed to get company id for archFile [99] quadrel [2] copy [100].",
         [&](ZkcBucket& out) { return enc.getCompanyRSADecryptedKey(0, 99, 2, 100, wrapped, out, 0); }},
        {"Failed to find company priKey in map for companyId [0] archFileId [2]",  // client 6 has no company
         [&](ZkcBucket& out) { return enc.getCompanyRSADecryptedKey(0, 2, 2, 101, wrapped, out, 0); }},
        {"Error in unlockCompanyPriKey() for companyId [11] archFileId [1]",
         [&](ZkcBucket& out) { return enc.getCompanyRSADecryptedKey(11, 1, 2, 101, wrapped, out, kJob); }},
        {"Failed to unlock private key for company [11].",
         [&](ZkcBucket& out) { return enc.getCompanyRSADecryptedKey(11, 1, 2, 101, wrapped, out, 0); }},
        {"Error: Failed to decrypt key using company RSA priKey for companyId [9] archFile [1]",
         [&](ZkcBucket& out) { return enc.getCompanyRSADecryptedKey(9, 1, 2, 101, garbage, out, 0); }},
    };
    for (const Case& c : cases) {
        ZkcBucket out;
        EXPECT_EQ(c.unwrap(out), -1) << c.line;
        EXPECT_TRUE(out.empty()) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

TEST_F(RSAKeyUnwraps, CopyMasterKeyThatCannotBeOpenedIsReportedAtEveryUnwrap) {
    ZkcBucket wrapped = dataKey;
    int encRSA = 0;
    ASSERT_EQ(enc.getCopyRSAEncryptedKey(100, wrapped, encRSA, kJob), 0);
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone' WHERE CopyId = 100"), 0);
    ZkcBucket out;
    EXPECT_EQ(enc.getCopyRSADecryptedKey(101, wrapped, out, kJob, encRSA), -1);
    EXPECT_TRUE(log.contains("Error: Failed to retrieve copy [100] master key from KMS"));
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 700"), kUnreachable);
    // Within the retry interval the failure stands and is raised again, without a job as an event alone.
    EXPECT_EQ(enc.getCopyRSADecryptedKey(100, wrapped, out, 0, encRSA), -1);
    ASSERT_EQ(log.events().size(), 2u);
    for (const auto& event : log.events()) EXPECT_EQ(event.messageId, kUnreachable);
    EXPECT_EQ(log.events()[0].jobId, kJob);
    EXPECT_EQ(log.events()[1].jobId, 0);
    EXPECT_EQ(log.events()[0].args.size(), 5u);  // the report's arguments come along
    EXPECT_TRUE(out.empty());

    // Once the master key is reachable again and the retry is due, the key comes back.
    ASSERT_EQ(catalog.exec("DELETE FROM ArchCopyEncProperties WHERE CopyId = 100"), 0);
    giveOwnerPair(kEntityCopy, 100);
    now += 31 * 60;
    EXPECT_EQ(enc.getCopyRSADecryptedKey(100, Zkc::encryptDataKey(dataKey, zk::test::ownerKeyPair().publicKey), out,
                                         kJob, kEncRSACopy),
              0);
    EXPECT_EQ(out, dataKey);
}

}  // namespace
