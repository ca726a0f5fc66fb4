#include <string>
#include <vector>

#include "Db/Proc/ArchPopulateSpaceReclamationArchFiles.h"
#include "platform/db/DBProcRegistry.h"
#include "service/chunks/SpaceReclamationMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kRequest = 0x0D0001B3, kReply = 0x0D0001B4;
constexpr const char* kProc = "ArchPopulateSpaceReclamationArchFiles";

// A stand-in body: the documents it was given, and per call a failing code
// or (once they are spent) the return code it yields.
std::vector<std::string> g_documents;
std::vector<int> g_failures;
long long g_retCode = 0;
int standIn(ProcCall& call) {
    // Recorded before the size is read, so the size is the number of this call, counted from 1.
    // With failures {1011, 1025} calls one and two return those codes and call three yields
    // g_retCode.
    g_documents.push_back(call.textInput(3));
    if (g_documents.size() <= g_failures.size()) return g_failures[g_documents.size() - 1];
    call.yield({DBValue(g_retCode)});
    return DB_OK;
}

class SpaceReclamationTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        g_documents.clear();
        g_failures.clear();
        g_retCode = 0;
    }
    void TearDown() override {
        if (real) replaceProcedure(kProc, real);
        ChunkTest::TearDown();
    }

    int64_t populate(std::vector<ArchFileKeyMsg_t> afiles, int64_t flags = 5) {
        net.clearReplies();
        ZKA_SpaceReclamationAFPopulateReq_t req{static_cast<uint32_t>(afiles.size()), afiles.data(), 7, 9, flags};
        post(kRequest, req);
        return onlyReply<ZKA_SpaceReclamationAFPopulateResp_t>(kReply).status;
    }
    // Call at most once per test: a second call would save standIn itself as the body to restore.
    void standInBody() { real = replaceProcedure(kProc, &standIn); }
    long long recorded(const std::string& where) const {
        return catalog.scalar("SELECT COUNT(*) FROM archSpaceReclamationArchFile WHERE " + where);
    }

    ProcBody real = nullptr;
};

TEST_F(SpaceReclamationTest, TheJobsArchiveFilesAreRecordedOnceWithTheLatestFlags) {
    sql("INSERT INTO archGroup (id) VALUES (4)");
    sql("INSERT INTO archFile (id, quadrelId, archGroupId) VALUES (10, 2, 4), (11, 2, 4), (12, 3, 4)");
    // 12 of deployment 2 and 13 are not in the catalogue (pruned since); the
    // last id is too wide for any archive file.
    EXPECT_EQ(populate({{10, 2}, {11, 2}, {12, 2}, {13, 2}, {0xFFFFFFFF0000000Aull, 2}}), 0);
    EXPECT_EQ(recorded("archFileId = 12"), 0);  // not deployment 3's file 12
    // File 11 comes a second time and file 12 now with its own deployment, so the table ends with
    // three rows, not four. File 11 takes flags 6 while file 10, not named again, keeps 5.
    EXPECT_EQ(populate({{11, 2}, {12, 3}}, 6), 0);
    EXPECT_EQ(recorded("1"), 3);
    EXPECT_EQ(recorded("reclamationJobWord1 = 7 AND reclamationJobWord2 = 9 AND archFileId = 10 AND quadrelId = 2"
                       " AND flags = 5"),
              1);
    EXPECT_EQ(recorded("archFileId = 11 AND quadrelId = 2 AND flags = 6"), 1);
    EXPECT_EQ(recorded("archFileId = 12 AND quadrelId = 3 AND flags = 6"), 1);
    EXPECT_TRUE(slept.empty());
    diagnostics("1");
    EXPECT_EQ(populate({{10, 2}}, 8), 0);
    diagnostics("0");
    EXPECT_EQ(linesWith("Request to populate space reclamation archive files for spaceReclamationJob [7/9], archive "
                        "files [<AFileList><AFile archFileId=\"10\" quadrelId=\"2\"/></AFileList>], flags [8]"),
              1);
}

TEST_F(SpaceReclamationTest, TheDocumentListsTheArchiveFilesInRequestOrder) {
    standInBody();
    EXPECT_EQ(populate({}), 0);
    // The highest 64-bit id shows that ids are written unsigned; a signed conversion would give
    // -1.
    EXPECT_EQ(populate({{10, 2}, {18446744073709551615ull, 0}}), 0);
    const std::vector<std::string> expected = {
        "<AFileList></AFileList>",
        "<AFileList><AFile archFileId=\"10\" quadrelId=\"2\"/>"
        "<AFile archFileId=\"18446744073709551615\" quadrelId=\"0\"/></AFileList>"};
    EXPECT_EQ(g_documents, expected);
}

// The bound counts attempts; lock time-outs and a busy catalogue pause 10 to
// 15 seconds after every failed attempt, the last one too.
TEST_F(SpaceReclamationTest, OnlyLockTimeOutsAndBusyAreTriedAgainWithinTheBound) {
    standInBody();
    struct Case {
        const char* bound;  // null: the default
        std::vector<int> failures;
        long long retCode;
        int64_t status;
        size_t attempts;
    } cases[] = {
        {nullptr, {1012, 1012, 1012, 1012}, 0, 2, 3},
        {nullptr, {1011, 1025}, 0, 0, 3},
        {nullptr, {1000}, 0, 2, 1},
        {nullptr, {1205}, 0, 2, 1},
        {nullptr, {}, 4, 2, 1},
        {"0", {1011, 1011}, 0, 2, 1},
        {"5", {1025, 1025, 1025, 1025}, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bound ? c.bound : "default") << " " << c.failures.size() << " "
                                        << c.retCode);
        // The loop never undoes a bound, so the rows relying on the default come first.
        if (c.bound) retryBound(c.bound);
        g_documents.clear();
        g_failures = c.failures;
        g_retCode = c.retCode;
        slept.clear();
        EXPECT_EQ(populate({{10, 2}}), c.status);
        EXPECT_EQ(g_documents.size(), c.attempts);
        // The first row scripts four failures but stops at three attempts, so three pauses; the
        // second makes three attempts of which two fail, so two pauses.
        const size_t retried = std::min(c.attempts, c.failures.size());
        const bool retryable = !c.failures.empty() && c.failures[0] != 1000 && c.failures[0] != 1205;
        EXPECT_EQ(slept, std::vector<uint64_t>(retryable ? retried : 0, 12777));
    }
    EXPECT_EQ(linesWith("ArchPopulateSpaceReclamationArchFiles returned error[4]"), 1);
    // The log is not cleared between rows. Counting from 0, only the first row fails a third
    // attempt under a bound of 3.
    EXPECT_EQ(linesWith("retryCount [2] maxRetry [3]"), 1);
}

TEST_F(SpaceReclamationTest, AListWithoutEntriesOrAnUnsentReplyIsAFailure) {
    standInBody();
    // A count of 3 without a list is answered before the procedure is called.
    ZKA_SpaceReclamationAFPopulateReq_t req{3, nullptr, 7, 9, 0};
    post(kRequest, req);
    EXPECT_EQ(onlyReply<ZKA_SpaceReclamationAFPopulateResp_t>(kReply).status, 2);
    EXPECT_TRUE(g_documents.empty());

    net.setFailSends(true);
    ArchFileKeyMsg_t afile{10, 2};
    ZKA_SpaceReclamationAFPopulateReq_t sent{1, &afile, 7, 9, 0};
    post(kRequest, sent);
    // The procedure has already run when the send fails, and it is not run again.
    EXPECT_EQ(g_documents.size(), 1u);
    EXPECT_EQ(linesWith("Error sending response error [0]"), 1);
}

// Documents that are not a list of archive files record nothing.
TEST_F(SpaceReclamationTest, TheProcedureRefusesADocumentItCannotRead) {
    sql("INSERT INTO archGroup (id) VALUES (4)");
    // File 10 exists, so a document read only up to its bad part would leave a row behind.
    sql("INSERT INTO archFile (id, quadrelId, archGroupId) VALUES (10, 2, 4)");
    const char* const documents[] = {
        "",
        "<AFileList>",
        "<Other><AFile archFileId=\"10\" quadrelId=\"2\"/></Other>",
        "<AFileList><AFile archFileId=\"10\" quadrelId=\"2\"/></AFileList><AFileList></AFileList>",
        "<AFileList><AFile archFileId=\"10\"/></AFileList>",
        "<AFileList><AFile archFileId=\"10\" quadrelId=\"2\"/><AFile archFileId=\"1x\" quadrelId=\"2\"/></AFileList>",
        "<AFileList><AFile archFileId=\"10\" quadrelId=\"2\">text</AFile></AFileList>",
        "<AFileList><Chunk archFileId=\"10\" quadrelId=\"2\"/></AFileList>",
        "<AFileList><AFile archFileId=\"18446744073709551616\" quadrelId=\"2\"/></AFileList>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        ArchPopulateSpaceReclamationArchFiles proc(nullptr);
        proc.setValues(7, 9, 0, document);
        // A refusal is a return code in a row, not a database error, so the call itself succeeds.
        ASSERT_EQ(getOneRow(proc, false, -1, 0), DB_OK);
        EXPECT_EQ(proc.getDataPtr()->r_retCode, 2);
    }
    EXPECT_EQ(recorded("1"), 0);
}

}  // namespace
