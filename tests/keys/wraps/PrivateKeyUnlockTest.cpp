// Clients' private keys unlocked for restore jobs by their restore-access
// mode, and the protected key handed to the disaster-recovery tool.
#include <gtest/gtest.h>

#include "keys/wraps/AMEncryption.h"
#include "tests/keys/DataKeyTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using PrivateKeyUnlock = zk::test::DataKeyTest;
using zk::test::clientKeyPair;

// Checks how AMEncryption unlocks a client's private key for a job and which protected form it
// hands to the tool. Clients are seeded through addClientWithKeys and setClientProperty, and
// single properties are then removed or spoilt to reach one failure at a time. An unlocked key is
// kept per job and client and read back with clientPriKeyOf. That second look is needed because
// unlockPriKey can return 0 without having kept a key.
constexpr int kPassPhraseFailed = 0x0D00002B;

TEST_F(PrivateKeyUnlock, BuiltInModeOpensTheKeyAndAClientWithoutPairNeedsNone) {
    // The arguments after the client are its restore-access mode, its mode for the tool and the
    // user's pass-phrase. Mode 0 opens with the built-in pass-phrase, so the null passed below is
    // enough.
    addClientWithKeys(11, 0, 0, "user words");
    setClientProperty(12, "Restore Access", "0");  // no key pair
    AMEncryption enc;
    EXPECT_EQ(enc.unlockPriKey(500, 11, nullptr, false), 0);
    EXPECT_EQ(clientPriKeyOf(500, 11), clientKeyPair().privateKey);
    EXPECT_TRUE(log.contains("Unlocked and saved private key for client[11]"));
    EXPECT_EQ(enc.unlockPriKey(500, 12, nullptr, false), 0);
    EXPECT_TRUE(clientPriKeyOf(500, 12).empty());
}

TEST_F(PrivateKeyUnlock, RefusedArguments) {
    addClientWithKeys(11, 0, 0, "user words");
    // The public key is what marks a client as having a pair. Without it the call would end early
    // with 0, as for client 12 above, and never reach the missing mode.
    setClientProperty(13, "RSA Public Key", "00");  // no restore-access mode
    addClientWithKeys(14, 4, 0, "user words");
    setClientProperty(15, "Restore Access", "0");
    setClientProperty(15, "RSA Public Key", "00");  // a pair without its built-in form
    addClientWithKeys(16, 0, 0, "user words");
    // The property is still there but does not decode, which separates client 16 from client 15,
    // where it is absent.
    ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = 'no key' WHERE componentNameId = 16 AND "
                           "attrName = 'RSA Private Key BPF'"),
              0);
    setClientProperty(17, "Restore Access", "1");
    setClientProperty(17, "RSA Public Key", "00");  // a pair without its user form
    AMEncryption enc;
    struct Case {
        int job, client;
        const char* line;
    } cases[] = {
        {0, 11, "Invalid jobId==0 passed to AMEncryption::unlockPriKey()"},
        {500, 0, "Invalid client ID (0) passed to AMEncryption::unlockPriKey()"},
        {500, 13, "Failed to retrieve restore access mode for client [13]"},
        {500, 14, "Invalid restore access mode for client [14]"},
        {500, 15, "Failed to retrieve rsaPriKeyBPF for client [15]."},
        {500, 16, "not hex text"},
        {500, 17, "Failed to retrieve rsaPriKeyUPF for client [17]."},
    };
    for (const Case& c : cases) {
        // The pass-phrase is the right one for the clients that have keys, so no refusal here can
        // be put down to it.
        EXPECT_EQ(enc.unlockPriKey(c.job, c.client, "user words", false), -1) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    // The map is shared, so it is read under its lock. Being empty, it shows that no refused call
    // left an entry behind.
    ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
    EXPECT_TRUE(amhx::keys::restoreKeyMap.empty());
}

TEST_F(PrivateKeyUnlock, UserPassPhraseFromCallerOrRememberedForTheTask) {
    addClientWithKeys(11, 1, 0, "user words");
    // The numbers are the job, its operation type and its task; task 0 means none, so job 500 has
    // no remembered pass-phrase to fall back on.
    addJob(500, 5, 0);
    addJob(501, 5, 66);
    AMEncryption enc;

    // The caller's wrong pass-phrase: event only, nothing kept, the caller fails later.
    EXPECT_EQ(enc.unlockPriKey(500, 11, "wrong words", false), 0);
    EXPECT_TRUE(clientPriKeyOf(500, 11).empty());
    EXPECT_TRUE(eventRaised(kPassPhraseFailed));
    EXPECT_TRUE(log.contains("Pass-phrase did not unlock the RSA private key for client [11]."));

    // The failed attempt before does not stand in the way: the same job and client can be tried
    // again.
    EXPECT_EQ(enc.unlockPriKey(500, 11, "user words", false), 0);
    EXPECT_EQ(clientPriKeyOf(500, 11), clientKeyPair().privateKey);

    // The task's remembered pass-phrase wins over the caller's.
    enc.rememberRestorePassPhrase(66, "user words");
    EXPECT_EQ(enc.unlockPriKey(501, 11, "wrong words", false), 0);
    EXPECT_EQ(clientPriKeyOf(501, 11), clientKeyPair().privateKey);

    // A remembered pass-phrase that fails sets the job's pending cause as well.
    enc.rememberRestorePassPhrase(66, "stale words");
    // The right words from the caller do not help, because the remembered ones are used alone.
    // Unlike a wrong pass-phrase from the caller, which gives 0, this gives -1.
    EXPECT_EQ(enc.unlockPriKey(501, 11, "user words", false), -1);
    zk::db::DBRowValues row;
    ASSERT_EQ(zk::test::queryOneRow(nullptr, "SELECT pendingCause FROM JMJobInfo WHERE jobId = 501", {}, row), 0);
    EXPECT_EQ(zk::db::asInt64(row[0]), kPassPhraseFailed);

    // Task 66 of job 500 in deployment 1 is another job's: job 500 still takes the caller's.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId, opType, taskLinkID) VALUES (500, 1, 5, 66)"), 0);
    // Task 66 still remembers the stale words, which would have given -1 as they did for job 501.
    // The 0 shows that the deployment is part of finding a job's task.
    EXPECT_EQ(enc.unlockPriKey(500, 11, "user words", false), 0);
    // No pass-phrase, right or wrong, may appear in the log.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find("user words"), std::string::npos);
        EXPECT_EQ(line.text.find("stale words"), std::string::npos);
    }
}

TEST_F(PrivateKeyUnlock, SyntheticFullFormOnlyForAJobRecordedAsSyntheticFull) {
    addClientWithKeys(11, 1, 0, "user words");
    // Operation type 7 is what makes the last argument of unlockPriKey acceptable; 601 has type 5
    // and serves as the counterpart.
    addJob(600, 7, 0);  // a synthetic full
    addJob(601, 5, 0);
    AMEncryption enc;
    // Opens without the user's words although the client is in pass-phrase mode; the log keeps a
    // warning about it.
    EXPECT_EQ(enc.unlockPriKey(600, 11, "", true), 0);
    EXPECT_EQ(clientPriKeyOf(600, 11), clientKeyPair().privateKey);
    EXPECT_TRUE(log.contains("WARNING: Pass-phrase protection is on for client [11], but pass-phrase was not "
                             "specified for taskId [0]."));

    EXPECT_EQ(enc.unlockPriKey(601, 11, "", false), 0);  // no pass-phrase, no synthetic full: nothing
    EXPECT_TRUE(clientPriKeyOf(601, 11).empty());
    // The flag is checked against the recorded job, so a caller cannot obtain the key by setting
    // it.
    EXPECT_EQ(enc.unlockPriKey(601, 11, "", true), -1);  // a request claims a synthetic full that is not one
    EXPECT_TRUE(clientPriKeyOf(601, 11).empty());
    EXPECT_EQ(enc.unlockPriKey(602, 11, "", true), -1);  // no job record at all
}

TEST_F(PrivateKeyUnlock, DisasterRecoveryToolGetsTheProtectedKeyByItsMode) {
    struct Case {
        int drMode, subclientMode, result;
        // Defaults to true, so just the last case has to spell it out.
        bool keyHandedOut, userForm, clientEncryption = true;
    } cases[] = {
        {0, 1, 0, true, false}, {1, 2, 0, true, true}, {2, 1, 0, false, false},
        {0, 3, 0, false, false}, {0, 0, 0, false, false}, {7, 1, -1, false, false},
        {0, 1, 0, false, false, false},  // the client's encryption off overrides its subclient's
    };
    int client = 20;
    for (const Case& c : cases) {
        // A new client per case, 21 for the first, keeps properties from one case out of the next.
        // Its subclient is ten times the id, here 210.
        ++client;
        addClientWithKeys(client, 0, c.drMode, "user words");
        if (!c.clientEncryption) {
            ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET attrVal = '0' WHERE componentNameId = " +
                                   std::to_string(client) + " AND attrName = 'Encryption'"),
                      0);
        }
        setSubclientProperty(client * 10, "Encryption", std::to_string(c.subclientMode));
        AMEncryption enc;
        // Starts with leftover bytes, so an empty result proves that the call cleared the bucket
        // itself.
        ZkcBucket priKey("stale", 5);
        bool userForm = false;
        EXPECT_EQ(enc.getPrivateKeyForDrTool(client, client * 10, priKey, userForm), c.result) << c.drMode;
        // An empty key is not always an error: tool mode 2, or encryption that is off or in
        // subclient mode 3, gives 0 with nothing handed out, while the unknown mode 7 gives -1.
        EXPECT_EQ(!priKey.empty(), c.keyHandedOut) << c.drMode;
        EXPECT_EQ(userForm, c.userForm) << c.drMode;
        if (c.keyHandedOut) {
            // The key is handed out still protected. Opening it with the phrase of the reported
            // form shows that userForm matches the bytes.
            const std::string phrase =
                c.userForm ? std::string("user words") : zk::crypto::readBuiltInPassPhrase();
            EXPECT_EQ(Zkc::decryptRSAPriKey(priKey, phrase), clientKeyPair().privateKey);
        }
    }
    ZkcBucket priKey;
    bool userForm = false;
    EXPECT_EQ(AMEncryption().getPrivateKeyForDrTool(99, 990, priKey, userForm), -1);  // client not known
    EXPECT_TRUE(log.contains("Failed to retrieve encryption flag for client 99"));

    // Client 40 has no access mode for the tool; 41 no protected key; 42 one that is no key.
    for (int id : {40, 41, 42}) {
        addClientWithKeys(id, 0, 0, "user words");
        setSubclientProperty(id * 10, "Encryption", "1");
    }
    // All three were set up alike above, and each now loses one thing, so each failure has a
    // single cause.
    ASSERT_EQ(catalog.exec("DELETE FROM APP_ClientProp WHERE componentNameId = 40 AND attrName = 'DR Tool Access';"
                           "DELETE FROM APP_ClientProp WHERE componentNameId = 41 AND attrName = 'RSA Private Key BPF';"
                           "UPDATE APP_ClientProp SET attrVal = 'no key' WHERE componentNameId = 42 AND "
                           "attrName = 'RSA Private Key BPF'"),
              0);
    for (int id : {40, 41, 42}) {
        // Refilled for each client, since the previous call left it empty and would hide a failure
        // that does not clear it.
        priKey = ZkcBucket("stale", 5);
        EXPECT_EQ(AMEncryption().getPrivateKeyForDrTool(id, id * 10, priKey, userForm), -1) << id;
        EXPECT_TRUE(priKey.empty()) << id;
    }
    EXPECT_TRUE(log.contains("Failed to retrieve DrTool access mode for client 40."));
    EXPECT_TRUE(log.contains("Failed to retrieve RSA private key for client 41."));
    EXPECT_TRUE(log.contains("Failed to retrieve RSA private key for client 42."));
}

}  // namespace
