// The archive file information of a data-server restore, through post and
// in-process: the facts, the data mover type, who gets the scrambled key
// texts, and the unlock of a dedup copy's key for the host process.
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/archFileEncryptionInfo.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/db/DBFaults.h"
#include "service/restorelookups/ArchFileInfoDSMsgs.h"
#include "service/restorelookups/KeyScramble.h"
#include "tests/service/keyrequests/KeyRequestsTestKit.h"

namespace {

using keyrequeststest::kCopy;
using keyrequeststest::kJob;
using keyrequeststest::kNetPassword;
using keyrequeststest::Peer;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The reply comes back under 0x0D000107, one above this request code, and the sink in ask() checks
// that.
constexpr uint64_t kCode = 0x0D000106;
constexpr uint64_t kUnlockForCopy = 6;  // the caller type that may unlock a dedup copy's key
constexpr uint64_t kCloudLaptop = 4;    // the caller type that needs no data mover type

// The reply as it left, its texts copied while they were valid (a null text is kept apart from "").
struct Sent {
    int replies = 0;
    // A plain copy of the reply struct, so its text pointers are not to be followed once the send
    // is over. Tests read the number fields from here and the texts from the strings below.
    ZKA_GetAfileInfoDS70Resp_t fields;
    std::string name, objName1, encKey, rsaPriKey, reserved;
    bool nullText = false;
};

// Turns a null text into "" so that it can be compared, and records the null in nullText. The flag
// stays true once set, so one check after several texts covers them together.
std::string textOf(const char* text, bool& nullText) {
    nullText = nullText || !text;
    return text ? text : "";
}

// Works on its own copy, because scrambleKeyText changes its argument in place. The expected text
// thus comes from the service's own function: these tests show which text and which password went
// in, while the KeyScramble test at the end pins the algorithm itself.
std::string scrambled(std::string text, const std::string& password = kNetPassword) {
    amhx::restorelookups::scrambleKeyText(text, password);
    return text;
}

// Copy 100 (dedup store 5) is written through media agent ma7 (its default
// data path) and ma8 (empty network password), on drive pool 50 (disk).
// Archive file 1 of client 5's subclient holds a data key under the client's
// key pair; archive file 2 has no key.
class ArchFileInfoDSTest : public keyrequeststest::KeyRequestsTest {
protected:
    // The base set-up has to run first, since it makes the rows that are updated here. An UPDATE
    // that meets no row succeeds without changing anything, so the wrong order would show only
    // later, as odd facts in the replies.
    void SetUp() override {
        KeyRequestsTest::SetUp();
        sql("UPDATE archGroupCopy SET SIDBStoreId = 5 WHERE id = 100;"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType) VALUES (50, 'dp50', 10001);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES"
            " (1, 100, 50, 7, 1), (2, 100, 50, 8, 0);"
            "UPDATE archFile SET name = 'afile', objName1 = '/data/obj', archGroupId = 10, flags = 3, fileType = 1,"
            " cTime = 1000, backupLevel = 2, isValid = 1 WHERE id = 1");
        // The random data key is encrypted with the client's public key and then turned into hex.
        // storedKey keeps that exact text, so that tests can tell an untouched key from a
        // rewrapped one.
        storedKey = Zkc::wrapKeyToHex(Zkc::encryptDataKey(dataKey, zk::test::clientKeyPair().publicKey), false);
        setStoredKey(1, kEncRSAClient, storedKey);
    }

    // ASSERT_EQ leaves only this helper when a statement fails: the test is marked as failed, but
    // the caller runs on.
    void sql(const std::string& text) { ASSERT_EQ(catalog.exec(text), 0) << text; }

    // Writes the wrap bits and the key text independently of each other, so a test may pair bits
    // with a text that was never wrapped that way. The WHERE names no copy, so the change reaches
    // each copy row the file has.
    void setStoredKey(int archFileId, int encRSA, const std::string& text) {
        sql("UPDATE archFileCopy SET encRSA = " + std::to_string(encRSA) + ", encKeyType = 5, encKey = " +
            quoted(text) + " WHERE archFileId = " + std::to_string(archFileId));
    }

    // A request that fits archive file 1 or 2 on copy 100. The host name is only borrowed, and the
    // cast is needed because the message field is not const. Caller type 0 asks for no unlock.
    static ZKA_GetAfileInfoDS70Req_t request(uint64_t archFileId, const char* host, uint64_t callerType = 0) {
        ZKA_GetAfileInfoDS70Req_t req;
        req.archFileId = archFileId;
        req.archGroupId = 10;
        req.quadrelId = 2;
        req.hostName = const_cast<char*>(host);
        req.archCopyId = kCopy;
        req.jobId = kJob;
        req.callerType = callerType;
        return req;
    }

    // Posts the request and gives back the one reply. The sink has to copy the texts inside the
    // callback, while the reply still owns them; the checks after the post hold for successes and
    // failures alike, so tests need not repeat them.
    Sent ask(Peer& peer, ZKA_GetAfileInfoDS70Req_t req) {
        Sent sent;
        peer.net.setSink([&sent](uint64_t code, uint64_t, const void* data, size_t) {
            EXPECT_EQ(code, 0x0D000107u);
            const auto& reply = *static_cast<const ZKA_GetAfileInfoDS70Resp_t*>(data);
            ++sent.replies;
            sent.fields = reply;
            sent.name = textOf(reply.name, sent.nullText);
            sent.objName1 = textOf(reply.objName1, sent.nullText);
            sent.encKey = textOf(reply.encKey, sent.nullText);
            sent.rsaPriKey = textOf(reply.rsaPriKey, sent.nullText);
            sent.reserved = textOf(reply.reserved, sent.nullText);
        });
        // The answer is sent before post returns, which is why the sink is set beforehand and the
        // count can be checked on the next line.
        peer.post(kCode, req);
        EXPECT_EQ(sent.replies, 1);
        EXPECT_FALSE(sent.nullText) << "texts go out as \"\", never as null";
        EXPECT_EQ(sent.reserved, "");
        return sent;
    }

    // The key text and bits the catalogue keeps for archive file 1 on the copy.
    std::string keptKey() { return catalog.text("SELECT encKey FROM archFileCopy WHERE archFileId = 1"); }
    long long keptEncRSA() { return catalog.scalar("SELECT encRSA FROM archFileCopy WHERE archFileId = 1"); }

    // Random, and made anew with the fixture for each test, so no expected key text can be written
    // down as a constant; tests derive it from storedKey or read it back from the catalogue.
    ZkcBucket dataKey = Zkc::getRand(32);
    std::string storedKey;
    Peer ma7{"ma7"};
    Peer ma8{"ma8"};
    Peer ma9{"ma9"};
    // The second argument sets this peer apart from the media agents above. Tests post through it
    // where the session may name a host other than itself, as in the unlock requests that name
    // ma7.
    Peer hostProcess{"central", true};
};

// The expected facts are the values SetUp wrote to archive file 1, such as flags 3, creation time
// 1000 and backup level 2; the subclient, 50, comes from the base set-up.
TEST_F(ArchFileInfoDSTest, TheMediaAgentOfTheCopyGetsTheFactsAndTheKeyTextsScrambledUnderItsPassword) {
    const Sent sent = ask(ma7, request(1, "ma7.example.com"));
    EXPECT_EQ(sent.fields.status, 0);
    EXPECT_EQ(sent.fields.archFileId, 1u);
    EXPECT_EQ(sent.fields.quadrelId, 2u);
    EXPECT_EQ(sent.fields.archGroupId, 10u);
    EXPECT_EQ(sent.name, "afile");
    EXPECT_EQ(sent.objName1, "/data/obj");
    EXPECT_EQ(sent.fields.flags, 3u);
    EXPECT_EQ(sent.fields.appId, 50u);
    EXPECT_EQ(sent.fields.fileType, 1u);
    EXPECT_EQ(sent.fields.cTime, 1000u);
    EXPECT_EQ(sent.fields.jobId, static_cast<uint64_t>(kJob));
    EXPECT_EQ(sent.fields.backupLevel, 2u);
    EXPECT_EQ(sent.fields.isValid, 1u);
    EXPECT_EQ(sent.fields.encType, 3u);
    EXPECT_EQ(sent.fields.keyLen, 256u);
    EXPECT_EQ(sent.fields.dataMoverType, 1u) << "the media agent moves the data of a disk pool";
    // Needed beside the next check: a scramble that left the text as it was would satisfy the
    // equality, as both sides use the same function.
    EXPECT_NE(sent.encKey, storedKey);
    EXPECT_EQ(sent.encKey, scrambled(storedKey));
    // The private key goes out as the catalogue holds it, scrambled but not opened, under the same
    // password as the data key.
    EXPECT_EQ(sent.rsaPriKey, scrambled(catalog.text("SELECT attrVal FROM APP_ClientProp WHERE componentNameId = 5"
                                                     " AND attrName = 'RSA Private Key BPF'")));
    EXPECT_EQ(keptKey(), storedKey) << "a plain request changes no stored key";
}

// The flag for the disaster recovery tool depends on the wrap: access 1 gives 1 under the client's
// pair, but under the copy's pair the flags are 2, not 3. The client's private key goes along with
// any of the three wraps and stays out when the wrap bits are 0.
TEST_F(ArchFileInfoDSTest, KeyFlagsFollowTheWrapsAndTheDisasterRecoveryToolAccess) {
    struct Case {
        int encRSA;
        int drToolAccess;
        uint64_t flags;
        bool privateKeySent;
    } cases[] = {
        {0, 0, 0, false},
        {kEncRSAClient, 0, 0, true},
        {kEncRSAClient, 1, 1, true},
        {kEncRSACopy, 1, 2, true},
        {kEncRSACompany, 0, 4, true},
    };
    for (const Case& c : cases) {
        // The property of the case before is removed first, so that this case's value is the one
        // the look-up finds.
        sql("DELETE FROM APP_ClientProp WHERE componentNameId = 5 AND attrName = 'DR Tool Access'");
        setClientProperty(5, "DR Tool Access", std::to_string(c.drToolAccess));
        // This text is no real wrapped key, and the status is still 0: a plain request passes the
        // stored text on without opening it.
        setStoredKey(1, c.encRSA, "00112233445566778899aabbccddeeff");
        const Sent sent = ask(ma7, request(1, "ma7.example.com"));
        EXPECT_EQ(sent.fields.status, 0) << c.encRSA;
        EXPECT_EQ(sent.fields.keyFlags, c.flags) << c.encRSA << "/" << c.drToolAccess;
        EXPECT_EQ(sent.fields.drToolAccess, static_cast<uint64_t>(c.drToolAccess));
        EXPECT_EQ(sent.encKey, scrambled("00112233445566778899aabbccddeeff"));
        EXPECT_EQ(!sent.rsaPriKey.empty(), c.privateKeySent) << c.encRSA;
    }
}

// Status 1 stands for an archive file that is not found or an id that is refused, 33 for a host
// name left out, and 2 for a host that may not have the key, a password that cannot be used or a
// failed read.
TEST_F(ArchFileInfoDSTest, FailuresAnswerTheirStatusAndSendNoKey) {
    struct Case {
        const char* what;
        Peer* peer;
        // The wide id is 2^32 + 1 = 4294967297. Cut to 32 bits it would be 1, a file that exists
        // and has a key, so the case passes only if the id is refused before the look-up.
        uint64_t archFileId;
        const char* host;
        int64_t status;
        const char* line;
    } cases[] = {
        {"no such archive file", &ma7, 99, "ma7.example.com", 1, "archFileId [99] quadrelId [2] was not found"},
        {"an id too wide", &ma7, (1ull << 32) + 1, "ma7.example.com", 1,
         "Refused: archFileId [4294967297] does not fit its column"},
        {"no host name", &ma7, 1, nullptr, 33, "NULL or empty MA network host name."},
        {"an empty host name", &ma7, 1, "", 33, "NULL or empty MA network host name."},
        {"another client's name", &ma7, 1, "ma9.example.com", 2, "is not the peer of the session"},
        {"a client off the copy's data paths", &ma9, 1, "ma9", 2, "Client [9] serves no data path of copy [100]"},
        {"an empty network password", &ma8, 1, "ma8", 2, "Client [ma8] has an empty network password"},
        {"an unknown client", &hostProcess, 1, "nobody", 2, "Failed to retrieve network password for client [nobody]."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a line logged by an earlier one cannot satisfy the check
        // below.
        log.clear();
        const Sent sent = ask(*c.peer, request(c.archFileId, c.host));
        EXPECT_EQ(sent.fields.status, c.status) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        EXPECT_EQ(sent.encKey, "") << c.what;
        EXPECT_EQ(sent.rsaPriKey, "") << c.what;
    }
    // A job too wide for its column is refused, and said so: archive file 1
    // is neither answered nor reported missing.
    log.clear();
    ZKA_GetAfileInfoDS70Req_t wideJob = request(1, "ma7.example.com");
    // Adding 2^32 leaves the low 32 bits equal to the job used elsewhere, so a silent cut would
    // answer the request with status 0.
    wideJob.jobId += 1ull << 32;
    const Sent refused = ask(ma7, wideJob);
    EXPECT_EQ(refused.fields.status, 1);
    EXPECT_EQ(refused.name, "");
    EXPECT_EQ(refused.encKey, "");
    EXPECT_TRUE(log.contains("Refused: jobId [" + std::to_string(wideJob.jobId) + "] does not fit its column"));
    EXPECT_FALSE(log.contains("was not found"));

    log.clear();
    // Arms one failure for the next call of the named procedure. The file exists, yet its name
    // comes back empty, because the read that fills the facts is the one that fails.
    injectNext(Point::Call, 2001, "archFileEncryptionInfo");
    const Sent failed = ask(ma7, request(1, "ma7.example.com"));
    EXPECT_EQ(failed.fields.status, 2);
    EXPECT_TRUE(log.contains("Error retriving archFile [1] quadrel [2] copy [100]. "));
    EXPECT_EQ(failed.name, "");
}

// Sets its own sink and buffer, since ask() posts a whole request. Even when the request cannot be
// read, exactly one reply goes out and its texts are "" rather than null.
TEST_F(ArchFileInfoDSTest, ATooShortRequestAnswers34WithEmptyTexts) {
    Sent sent;
    ma7.net.setSink([&sent](uint64_t, uint64_t, const void* data, size_t) {
        const auto& reply = *static_cast<const ZKA_GetAfileInfoDS70Resp_t*>(data);
        ++sent.replies;
        sent.fields = reply;
        sent.encKey = textOf(reply.encKey, sent.nullText);
        sent.reserved = textOf(reply.reserved, sent.nullText);
    });
    auto req = request(1, "ma7.example.com");
    // The buffer declares 16 bytes although it points to a full request, so the declared length
    // alone has to lead to the refusal.
    zksDatabuf shortBuffer{16, 16, 0, &req};
    ma7.hx.post(kCode, 0, &shortBuffer);
    EXPECT_EQ(sent.replies, 1);
    EXPECT_EQ(sent.fields.status, 34);
    EXPECT_FALSE(sent.nullText);
}

// The same null host name gives status 33 for archive file 1, which has a key. Here the host is
// never looked at, so a missing data path costs only the data mover type, which goes out as 0 with
// a line in the log.
TEST_F(ArchFileInfoDSTest, AFileWithoutKeyNeedsNoHostAndAFailedDataMoverLookUpIsNoFailure) {
    const Sent plain = ask(ma7, request(2, nullptr));
    EXPECT_EQ(plain.fields.status, 0) << "no key, so no host name is needed";
    EXPECT_EQ(plain.fields.encType, 0u);
    EXPECT_EQ(plain.fields.keyLen, 0u);
    EXPECT_EQ(plain.encKey, "");
    EXPECT_EQ(plain.fields.dataMoverType, 1u);

    struct Case {
        const char* what;
        bool fault;
        const char* line;
    } cases[] = {
        {"database error", true, "Failed to retrieve datamover type from archFileId [2] quadrelId [2] archCopyId [100]: "},
        {"no data path", false, "Failed to retrieve datamover type from archFileId [2] quadrelId [2] archCopyId [100]: "
                                "MMError [28]"},
    };
    // The order matters: the fault case needs the data paths in place, while the second case
    // deletes them for the rest of the test.
    for (const Case& c : cases) {
        log.clear();
        if (c.fault)
            injectNext(Point::Call, 2001, "archDataMoverType");
        else
            sql("DELETE FROM MMDataPath");
        const Sent sent = ask(ma7, request(2, nullptr));
        EXPECT_EQ(sent.fields.status, 0) << c.what;
        EXPECT_EQ(sent.fields.dataMoverType, 0u) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
    }
}

// The cloud laptop's stream builder calls the core on the laptop's own session
// with the laptop's name: the laptop is no media agent of the copy.
TEST_F(ArchFileInfoDSTest, TheCoreServesCallersInThisProcessForAnyClientAndThePeerOnlyAsAMediaAgent) {
    Peer laptop{"client5"};
    auto req = request(1, "client5", kCloudLaptop);
    ZKA_GetAfileInfoDS70Resp_t resp;
    // Called directly, without a post, so the reply is filled in the caller's record and its texts
    // belong to the caller until freeArchFileInfoDSTexts.
    ASSERT_EQ(laptop.hx.getArchFileInfoDS(&req, resp), 0);
    EXPECT_EQ(resp.status, 0) << "a caller in this process names any client";
    EXPECT_EQ(resp.dataMoverType, 0u) << "this caller asks no data mover type";
    EXPECT_EQ(std::string(resp.encKey), scrambled(storedKey));
    EXPECT_STREQ(resp.name, "afile");
    EXPECT_TRUE(laptop.net.replies().empty()) << "the core sends nothing";
    // The same record is used again for a file that does not exist. The texts and the id from the
    // first call must be gone, or a caller that reuses a reply would read the earlier file's key.
    req.archFileId = 99;
    ASSERT_EQ(laptop.hx.getArchFileInfoDS(&req, resp), 0) << "a reused reply gives its texts back first";
    EXPECT_EQ(resp.status, 1);
    EXPECT_STREQ(resp.name, "");
    EXPECT_STREQ(resp.encKey, "");
    EXPECT_EQ(resp.archFileId, 0u);
    freeArchFileInfoDSTexts(resp);
    EXPECT_EQ(resp.name, nullptr);

    // The same session, host name and caller type as in the direct call above, but posted: now the
    // peer has to serve a data path of the copy, and client 5 does not.
    const Sent sent = ask(laptop, request(1, "client5", kCloudLaptop));
    EXPECT_EQ(sent.fields.status, 2) << "the caller type of a request opens no door";
    EXPECT_TRUE(log.contains("Client [5] serves no data path of copy [100]"));
    EXPECT_EQ(sent.encKey, "");
}

// The key is opened with the client's private key, encrypted again for the copy's pair and saved
// before the reply is filled, so the reply carries the newly stored text.
TEST_F(ArchFileInfoDSTest, TheHostProcessOrACallerInThisProcessHasADedupCopysKeyStoredUnderTheCopysPair) {
    giveOwnerPair(kEntityCopy, kCopy);
    for (bool inProcess : {false, true}) {
        SCOPED_TRACE(inProcess ? "a call in this process" : "the host process through post");
        // The first pass leaves the key under the copy's pair. Without putting the client's wrap
        // back and clearing archFileSIDBKeys, the second pass could succeed without unlocking
        // anything.
        setStoredKey(1, kEncRSAClient, storedKey);
        sql("DELETE FROM archFileSIDBKeys");
        // The host process asks on behalf of ma7: the named host decides the password for the
        // scramble, not the session.
        auto req = request(1, "ma7.example.com", kUnlockForCopy);
        Sent sent;
        if (inProcess) {
            ZKA_GetAfileInfoDS70Resp_t resp;
            ma7.hx.getArchFileInfoDS(&req, resp);
            sent.fields = resp;
            // Copied before the free below, after which the text pointers are no longer usable.
            sent.encKey = resp.encKey;
            freeArchFileInfoDSTexts(resp);
        } else {
            sent = ask(hostProcess, req);
        }
        EXPECT_EQ(sent.fields.status, 0);
        EXPECT_EQ(keptEncRSA(), kEncRSACopy);
        const std::string kept = keptKey();
        // Opening the new text with the copy's private key has to give the original data key. This
        // shows that the key was wrapped anew and not replaced, which would make the archive file
        // unreadable.
        EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(kept), zk::test::ownerKeyPair().privateKey), dataKey);
        EXPECT_EQ(sent.encKey, scrambled(kept));
        EXPECT_EQ(sent.fields.keyFlags, 2u);
    }
}

// An unlock that is not granted is no failure: the reply has status 0 and still carries the key in
// the client's wrap, hence key flags 0. Only the stored row must stay as it was.
TEST_F(ArchFileInfoDSTest, AnUnlockThatCannotKeepTheProtectionOrIsNotTheHostProcesssChangesNothing) {
    struct Case {
        const char* what;
        Peer* peer;
        bool copyPair;
        const char* line;  // null: none asked for
        int storeId;
    } cases[] = {
        {"a copy without a key pair", &hostProcess, false, "Copy [100] has no key pair", 5},
        {"a media agent asking", &ma7, true, "Only the host process may have the key of archFileId [1] copy [100]", 5},
        {"a copy of no dedup store", &hostProcess, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        // The pair from the case before has to go, or a case without one would find it.
        sql("DELETE FROM ArchCopyEncProperties");
        if (c.copyPair) giveOwnerPair(kEntityCopy, kCopy);
        sql("UPDATE archGroupCopy SET SIDBStoreId = " + std::to_string(c.storeId) + " WHERE id = 100");
        const Sent sent = ask(*c.peer, request(1, "ma7.example.com", kUnlockForCopy));
        EXPECT_EQ(sent.fields.status, 0) << c.what;
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.what;
        }
        EXPECT_EQ(keptKey(), storedKey) << c.what;
        EXPECT_EQ(keptEncRSA(), kEncRSAClient) << c.what;
        EXPECT_EQ(sent.encKey, scrambled(storedKey)) << c.what;
        EXPECT_EQ(sent.fields.keyFlags, 0u) << c.what;
    }
}

// A requested unlock that breaks on the way, unlike one that is not granted, answers 2 and sends
// no key text. The three cases stop it at opening the key, at wrapping it and at saving it.
TEST_F(ArchFileInfoDSTest, AFailedUnlockAnswersTwoAndKeepsTheStoredKey) {
    giveOwnerPair(kEntityCopy, kCopy);
    // Both texts are saved because the first two cases each overwrite one, and the end of a pass
    // writes both back. Otherwise a later case would stop at the broken key instead of at its own
    // fault.
    const std::string priKey = catalog.text("SELECT attrVal FROM APP_ClientProp WHERE attrName = 'RSA Private Key BPF'");
    const std::string pubKey = catalog.text("SELECT PubKey FROM ArchCopyEncProperties");
    struct Case {
        const char* what;
        const char* breakSql;  // null: the save's commit fails
        const char* line;
    } cases[] = {
        {"a private key that does not open",
         "UPDATE APP_ClientProp SET attrVal = 'abcd' WHERE attrName = 'RSA Private Key BPF'",
         "Key operation failed for archFileId [1] quadrelId [2] archCopyId [100]: "},
        {"a copy key that cannot wrap", "UPDATE ArchCopyEncProperties SET PubKey = 'abcd'",
         "Failed to encrypt data key with copy RSA for copyId [100]"},
        {"a save that fails", nullptr,
         "saveUnlockedEncKeyInDB failed for archFileId [1] quadrelId [2] archCopyId [100]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        if (c.breakSql)
            sql(c.breakSql);
        else
            injectNext(Point::Commit, 2005);
        const Sent sent = ask(hostProcess, request(1, "ma7.example.com", kUnlockForCopy));
        EXPECT_EQ(sent.fields.status, 2);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(sent.encKey, "");
        EXPECT_EQ(sent.name, "afile") << "the facts filled before the stop stay";
        // For the failed commit this shows that the new wrap was not left behind in the row.
        EXPECT_EQ(keptKey(), storedKey);
        EXPECT_EQ(keptEncRSA(), kEncRSAClient);
        sql("UPDATE APP_ClientProp SET attrVal = " + quoted(priKey) + " WHERE attrName = 'RSA Private Key BPF';"
            "UPDATE ArchCopyEncProperties SET PubKey = " + quoted(pubKey));
    }
}

// Fixed results, independent of the scramble's own code. The expected texts hold the same letters
// as the inputs, so characters are moved and none is changed; an empty password leaves the text in
// place.
TEST(KeyScramble, KnownAnswers) {
    struct Case {
        const char* text;
        const char* password;
        const char* expected;
    } cases[] = {
        {"abcd", "ab", "cadb"},
        // Lengths that are no multiple of the password's, where a slip in the
        // position's modulus or its i / m term moves a character.
        {"abcde", "ab", "cadbe"},
        {"abcdefg", "abc", "baedgfc"},
        {"abcd", "a", "badc"},  // one character counts twice; alone it would leave the text as it is
        {"abcd", "", "abcd"},
        {"", "ab", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        amhx::restorelookups::scrambleKeyText(text, c.password);
        EXPECT_EQ(text, c.expected) << c.text << "/" << c.password;
    }
}

}  // namespace
