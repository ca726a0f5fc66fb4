// The deletion requests that go through the common deletion routine, posted
// through the dispatcher: those that reach it answer its outcome, those it
// must not reach are refused before it and delete nothing.
#include <functional>
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/service/archfiledeletion/DeletionTestKit.h"

namespace {

using deletiontest::DeletionTest;

// Posts the single, listed and permission-checked deletion requests as plain structs and judges
// them from three sides: the status of the one reply, the log line that shows the deletion routine
// was entered, and whether the archive file's row is still there. Rows, settings, swapped
// procedures and injected faults steer a request one way or the other. Replies and captured log
// lines pile up within a test, so loops clear them before a post. Deletions last for the rest of a
// test, so cases that expect a file to survive come before the one that deletes it.
struct Words3 {
    uint64_t w1, w2, w3;
};

// 4294967301: its low 32 bits are 5, so an id cut down to 32 bits would name archive file 5, which
// exists.
constexpr uint64_t kTooWide = (1ull << 32) + 5;

TEST_F(DeletionTest, OneArchiveFileByMessageAndInProcess) {
    const struct {
        Words3 request;  // archFileId, archGroupId, quadrelId
        bool reachesDeletion;
    } cases[] = {
        {{kTooWide, 20, 2}, false},  // never the archive file of the id's low half
        {{5, 20, 2}, true},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        capture.clear();
        Words3 request = c.request;
        post(0x0D000005, request);
        EXPECT_EQ(onlyReply<ZKA_DeleteAfileResp_t>(0x0D000006).status, c.reachesDeletion ? 0 : 2) << c.request.w1;
        EXPECT_EQ(deletionReached(), c.reachesDeletion) << c.request.w1;
        EXPECT_EQ(afileExists(5), !c.reachesDeletion) << c.request.w1;
    }

    net.clearReplies();
    DeleteAfileArgsHX_t args;
    args.archFileId = 7;
    args.quadrelId = 2;
    EXPECT_EQ(hx.deleteAfile(&args, nullptr), 0);
    EXPECT_FALSE(afileExists(7));
    EXPECT_TRUE(net.replies().empty());
}

// Under diagnostic logging a deletion that went through, of one file or of a
// list, is named in the log; without it, it is not.
TEST_F(DeletionTest, UnderDiagnosticLoggingADeletionThatWentThroughIsLogged) {
    // Deleted files do not come back for the second round, so the first uses 7 and 8 and the
    // second 5 and 6. File 8 is not among the rows the fixture inserts, and its request still
    // answers 0.
    for (const bool diagnostic : {false, true}) {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", diagnostic ? "1" : "0");
        ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
        capture.clear();
        Words3 one{diagnostic ? 5u : 7u, 20, 2};
        post(0x0D000005, one);
        EXPECT_EQ(onlyReply<ZKA_DeleteAfileResp_t>(0x0D000006).status, 0);
        EXPECT_EQ(capture.contains("AMHX::deleteAfile(): Deleted archive file [" + std::to_string(one.w1) + "]"),
                  diagnostic);
        net.clearReplies();
        ArchFileKeyMsg_t list[] = {{diagnostic ? 6u : 8u, 2}};
        ZKA_DeleteArchiveFilesReq_t request{1, list};
        post(0x0D000160, request);
        EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesResp_t>(0x0D000161).status, 0);
        EXPECT_EQ(capture.contains("AMHX::deleteArchivefiles(): Deleted archive files"), diagnostic);
        net.clearReplies();
    }
    EXPECT_FALSE(afileExists(5) || afileExists(6) || afileExists(7));
    // The setting and the static cached from it both outlive this test; with either left as it is,
    // later tests could log their deletions too.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
}

// A deletion that fails in the catalogue answers 2 and leaves the files.
TEST_F(DeletionTest, DeletionThatFailsInTheCatalogue) {
    // The fault is spent on one call of the procedure, which is why it is armed again before the
    // list request. Its code 2011 does not reach the client: the reply carries 2.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchDeleteArchiveFiles");
    Words3 one{5, 20, 2};
    post(0x0D000005, one);
    EXPECT_EQ(onlyReply<ZKA_DeleteAfileResp_t>(0x0D000006).status, 2);

    net.clearReplies();
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchDeleteArchiveFiles");
    ArchFileKeyMsg_t two[] = {{5, 2}, {6, 2}};
    ZKA_DeleteArchiveFilesReq_t list{2, two};
    post(0x0D000160, list);
    EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesResp_t>(0x0D000161).status, 2);
    EXPECT_TRUE(capture.contains("AMHX::deleteArchivefiles(): Failed to delete archive files"));
    EXPECT_TRUE(afileExists(5));
    EXPECT_TRUE(afileExists(6));
}

// The flag word that the deletion's procedure was given; the real body then runs.
long long g_flagWord = -1;
zk::db::ProcBody g_realPrune = nullptr;
int recordFlagWord(zk::db::ProcCall& call) {
    g_flagWord = call.intInput(1);
    return g_realPrune(call);
}

// Each request that reaches the deletion prunes with the flag word 0x800000.
TEST_F(DeletionTest, EachRequestPrunesWithItsFlagWord) {
    // The swap lasts until it is undone below. The checks in the loop are EXPECTs, which do not
    // leave the test, so the restoring call is reached.
    g_realPrune = zk::db::replaceProcedure("ArchDeleteArchiveFiles", &recordFlagWord);
    Words3 one{5, 20, 2};
    ArchFileKeyMsg_t listed[] = {{6, 2}};
    ZKA_DeleteArchiveFilesReq_t list{1, listed};
    ArchFileKeyMsg_t checked[] = {{7, 2}};
    std::string noToken;
    ZKA_DeleteArchiveFilesForOracleReq_t afterCheck{1, checked, 5, 100, 4, noToken.data()};
    const struct {
        const char* name;
        std::function<void()> send;
    } cases[] = {
        {"one file", [&] { post(0x0D000005, one); }},
        {"a list", [&] { post(0x0D000160, list); }},
        {"a list after the permission check", [&] { post(0x0D000205, afterCheck); }},
    };
    for (const auto& c : cases) {
        // Back to -1: a request that skipped the procedure would otherwise be credited with the
        // flag word of the one before.
        g_flagWord = -1;
        c.send();
        EXPECT_EQ(g_flagWord, 0x800000) << c.name;
    }
    zk::db::replaceProcedure("ArchDeleteArchiveFiles", g_realPrune);
    EXPECT_FALSE(afileExists(5) || afileExists(6) || afileExists(7));
}

TEST_F(DeletionTest, ListOfArchiveFiles) {
    ArchFileKeyMsg_t two[] = {{5, 2}, {6, 2}};
    // The good entry comes first, so file 5 surviving shows that one bad id refuses the whole list
    // and not just its own entry.
    ArchFileKeyMsg_t wide[] = {{5, 2}, {kTooWide, 2}};
    const struct {
        const char* name;
        // The count is sent apart from the pointer: 3 with no entries is refused, while 0 with
        // none is a valid empty list that reaches the deletion and answers 0.
        uint32_t count;
        ArchFileKeyMsg_t* afiles;
        bool reachesDeletion;
    } cases[] = {
        {"an id too wide", 2, wide, false},
        {"a count without entries", 3, nullptr, false},
        {"two files", 2, two, true},
        {"no entries", 0, nullptr, true},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        capture.clear();
        resultText = "unset";
        ZKA_DeleteArchiveFilesReq_t request{c.count, c.afiles};
        post(0x0D000160, request);
        EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesResp_t>(0x0D000161).status, c.reachesDeletion ? 0 : 2) << c.name;
        EXPECT_EQ(resultText, "") << c.name;
        EXPECT_EQ(deletionReached(), c.reachesDeletion) << c.name;
        EXPECT_FALSE(capture.contains("AMHX::deleteArchivefiles(): Failed to delete archive files")) << c.name;
        // The refused lists name file 5; the first accepted one deletes it and 6.
        EXPECT_EQ(afileExists(5), !c.reachesDeletion) << c.name;
        // The empty list deletes nothing, yet its row expects both files gone because the row
        // before it removed them.
        EXPECT_EQ(afileExists(6), !c.reachesDeletion) << c.name;
    }
    EXPECT_TRUE(afileExists(7));

    // The list of the cross-check deletion is read alike.
    net.clearReplies();
    ArchFileKeyMsg_t wideToo[] = {{7, 2}, {kTooWide, 2}};
    std::string noToken;
    ZKA_DeleteArchiveFilesForOracleReq_t checked{2, wideToo, 5, 100, 4, noToken.data()};
    post(0x0D000205, checked);
    EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesForOracleResp_t>(0x0D000206).status, 2);
    EXPECT_TRUE(capture.contains("Refused a list of [2] archive files: entries missing or an id out of range"));
    EXPECT_TRUE(afileExists(7));
}

// Every refusal answers its status before anything is deleted and logs its
// reason, never the token; a request that passes deletes its file.
TEST_F(DeletionTest, ListAfterThePermissionCheck) {
    // Archive file 6 of deployment 1 is client 100's; that of deployment 2 is
    // not. dave may delete data of the entity of type 4 that the requests name.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, jobId, isValid) VALUES"
        " (6, 'afile6', 1, 20, 700, 50, 1), (8, 'afile8', 2, 20, 700, 52, 1);"
        "INSERT INTO UMUsers (id, login, password) VALUES (10, 'dave', 'ZKP1:00');"
        "INSERT INTO UMEntityPermission (userId, permissionId, entityType, entityId) VALUES (10, 219, 4, 4)");
    // Deciphers well but does not parse, which separates 520, a bad record, from 628, a token that
    // cannot be deciphered.
    const std::string notARecord = encipher("not a token record");
    // Refused rows stand before the accepted row for the same file: 5 is refused many times and
    // then deleted with alice's token, and 6 goes last. The two long tokens mark the buffer's
    // edge: 25600 characters still decipher and fail as a record with 520, 25601 fail to decipher
    // with 628.
    const struct {
        const char* name;
        std::string token;
        // 100 + 2^32 is 4294967396, whose low 32 bits are 100. alice holds the permission on
        // client 100, so a check on the cut value would let her in; the wide id gets 364.
        uint64_t clientId, instanceId;
        ArchFileKeyMsg_t afile;
        int64_t status;
        // Null marks a request that passes; the checks below derive from it whether the deletion
        // was reached and whether the file is gone.
        const char* logged;
    } cases[] = {
        {"a token that does not decipher", "ZKP1:c0ffee", 100, 5, {5, 2}, 628,
         "Failed to decrypt the token string [<withheld>]"},
        {"a token that is no record", notARecord, 100, 5, {5, 2}, 520, "Deleted the Token file.Relogin Required."},
        {"a token that fills the deciphering buffer", encipher(std::string(25600, 'x')), 100, 5, {5, 2}, 520,
         "Deleted the Token file.Relogin Required."},
        {"a token longer than the deciphering buffer", encipher(std::string(25601, 'x')), 100, 5, {5, 2}, 628,
         "Failed to decrypt the token string [<withheld>]"},
        {"an unknown login", tokenOf("mallory"), 100, 5, {5, 2}, 2, "Failed to get user id from name mallory."},
        {"another permission only", tokenOf("bob"), 100, 5, {5, 2}, 364,
         "User [8, bob] does not have delete data permission on instance[5] and client[100]"},
        {"permission on another client", tokenOf("alice"), 200, 5, {6, 2}, 364,
         "User [7, alice] does not have delete data permission on instance[5] and client[200]"},
        {"a client too wide for its column, never client 100", tokenOf("alice"), 100 + (1ull << 32), 5, {5, 2}, 364,
         "User [7, alice] does not have delete data permission on instance[5] and client[100]"},
        {"a file of another client", tokenOf("alice"), 100, 5, {6, 2}, 364,
         "Archive file [6] quadrel [2] is not of client [100] and instance [5]"},
        {"a file that does not exist", tokenOf("alice"), 100, 5, {99, 2}, 364,
         "Archive file [99] quadrel [2] is not of client [100] and instance [5]"},
        {"permission on the instance", tokenOf("carol"), 100, 5, {7, 2}, 0, nullptr},
        {"permission on the entity of type 4", tokenOf("dave"), 100, 5, {8, 2}, 0, nullptr},
        {"permission on the client", tokenOf("alice"), 100, 5, {5, 2}, 0, nullptr},
        {"no token, no check", "", 100, 5, {6, 2}, 0, nullptr},
    };
    for (const auto& c : cases) {
        net.clearReplies();
        capture.clear();
        resultText = "unset";
        ArchFileKeyMsg_t afiles[] = {c.afile};
        std::string token = c.token;
        ZKA_DeleteArchiveFilesForOracleReq_t request{1, afiles, c.instanceId, c.clientId, 4, token.data()};
        post(0x0D000205, request);
        EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesForOracleResp_t>(0x0D000206).status, c.status) << c.name;
        EXPECT_EQ(resultText, "") << c.name;
        EXPECT_EQ(deletionReached(), c.logged == nullptr) << c.name;
        // File 99 has no row before or after, so it is exempt from the rule that a refused file
        // survives.
        EXPECT_EQ(afileExists(static_cast<int>(c.afile.archFileId)), c.logged != nullptr && c.afile.archFileId != 99)
            << c.name;
        if (c.logged) {
            EXPECT_TRUE(capture.contains(c.logged)) << c.name;
        }
        // An empty token is left out because find() of an empty string matches at position 0 of
        // any line.
        for (const auto& line : capture.lines())
            if (!token.empty()) {
                EXPECT_EQ(line.text.find(token), std::string::npos) << c.name << ": " << line.text;
            }
    }
}

// A check that cannot be carried out refuses with 2, not with the 364 of a permission that is
// lacking, and the deletion is not reached.
TEST_F(DeletionTest, PermissionCheckThatFailsInTheCatalogue) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "sec_checkPermissionOnEntity");
    ArchFileKeyMsg_t afiles[] = {{5, 2}};
    std::string token = tokenOf("alice");
    ZKA_DeleteArchiveFilesForOracleReq_t request{1, afiles, 5, 100, 4, token.data()};
    post(0x0D000205, request);
    EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesForOracleResp_t>(0x0D000206).status, 2);
    EXPECT_TRUE(capture.contains("Error 2011 returned when executing sp Sec_checkPermissionOnEntity"));
    EXPECT_FALSE(deletionReached());

    // The permission holds but the file's owner cannot be read.
    net.clearReplies();
    // The injected fault is spent, and alice's grant names client 100 directly, so the second post
    // gets past the permission and stops at the owner's lookup in the table that is now gone.
    sql("ALTER TABLE APP_Application RENAME TO APP_ApplicationGone");
    post(0x0D000205, request);
    EXPECT_EQ(onlyReply<ZKA_DeleteArchiveFilesForOracleResp_t>(0x0D000206).status, 2);
    EXPECT_TRUE(capture.contains("Failed to read the owner of archive file [5] quadrel [2]. Error[2001, no such table: "
                                 "APP_Application]"));
    EXPECT_FALSE(deletionReached());
    EXPECT_TRUE(afileExists(5));
}

}  // namespace
