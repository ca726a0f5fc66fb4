// The version-50 copy-by-precedence request and the look-up by name with a
// copy precedence, posted through the dispatcher and read back from the
// network stand-in; the name look-up's in-process form beside it.
#include <string>

#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "frame/records/InProcessArgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

struct NameReq {
    uint64_t clientId, instanceId, quadrelId;
    int64_t copyPrecedence;
    const char* fileName;
};

// A stand-in for the copy procedure: one row with the code asked for, or none.
int g_errorCode = 0;
bool g_noRow = false;
long long g_precedenceSeen = 0;
int answerWithCode(zk::db::ProcCall& call) {
    g_precedenceSeen = call.intInput(2);
    if (!g_noRow) call.yield({static_cast<long long>(g_errorCode), 102LL, 1LL, 8LL, 4LL, 500LL, 33LL, 900LL});
    return 0;
}

// A stand-in for the name procedure: a refusal with a reason it does not document.
int refuseOddly(zk::db::ProcCall& call) {
    call.yield({-1LL, 7LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, std::string(), 0LL});
    return 0;
}

class CopyPrecedenceTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Archive file 600 of subclient 500 (client 900, instance 800) is valid
        // on copies 101 (number 1) and 102 (number 2); 'dup' names two files.
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance) VALUES (500, 900, 33, 800);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (101, 10, 1), (102, 10, 2);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, isValid) VALUES"
            " (600, 'af600', 2, 10, 500, 4, 1), (601, 'dup', 2, 10, 500, 4, 1), (602, 'dup', 2, 10, 500, 4, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags, streamNum) VALUES"
            " (600, 2, 101, 1, 8, 3), (600, 2, 102, 1, 0, 4), (601, 2, 101, 1, 0, 1), (602, 2, 101, 1, 0, 1)");
    }
    void TearDown() override {
        if (m_replaced) zk::db::replaceProcedure(m_object, m_replaced);
    }

    void standIn(const char* object, zk::db::ProcBody body) {
        m_object = object;
        zk::db::ProcBody previous = zk::db::replaceProcedure(object, body);
        if (!m_replaced) m_replaced = previous;
    }


    ZKA_GetCopyIdByAfileCopyPrec50Resp_t askCopy(uint64_t archFileId, uint64_t precedence) {
        net.clearReplies();
        ZKA_GetCopyIdByAfileCopyPrec50Req_t request{archFileId, 0, 2, precedence};
        post(0x0D0000BC, request);
        return onlyReply<ZKA_GetCopyIdByAfileCopyPrec50Resp_t>(0x0D0000BD);
    }

    ZKA_GetAfileIdByNameDBCopyPrecResp_t askName(const char* name, int64_t precedence, uint64_t clientId = 900) {
        net.clearReplies();
        NameReq request{clientId, 800, 2, precedence, name};
        post(0x0D000075, request);
        return onlyReply<ZKA_GetAfileIdByNameDBCopyPrecResp_t>(0x0D000076);
    }

    std::string m_object;
    zk::db::ProcBody m_replaced = nullptr;
};

TEST_F(CopyPrecedenceTest, Version50AnswersTheCopyAndTheProcedureCode) {
    auto found = askCopy(600, 2);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.errorCode, 0);
    EXPECT_EQ(found.copyId, 102);
    EXPECT_EQ(found.fileType, 4);
    EXPECT_EQ(found.appId, 500);
    EXPECT_EQ(found.appType, 33);
    EXPECT_EQ(found.clientId, 900);
    EXPECT_EQ(askCopy(600, 1).afcFlags, 8);

    // The procedure's own answer for an unknown archive file.
    auto unknown = askCopy(699, 0);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.errorCode, 51);

    standIn("archFileCopyByPrecedence", &answerWithCode);
    const struct {
        int code;
        int64_t status;
    } cases[] = {{51, 1}, {52, 1}, {53, 1}, {54, 1}, {50, 0}, {55, 0}};
    for (const auto& c : cases) {
        g_errorCode = c.code;
        auto reply = askCopy(600, 0);
        EXPECT_EQ(reply.status, c.status) << c.code;
        EXPECT_EQ(reply.errorCode, c.code) << c.code;
        EXPECT_EQ(reply.copyId, 102) << c.code;  // filled whatever the code
        EXPECT_EQ(reply.clientId, 900) << c.code;
    }
    // The precedence reaches the procedure unchanged, -1 included.
    askCopy(600, static_cast<uint64_t>(-1));
    EXPECT_EQ(g_precedenceSeen, -1);

    g_noRow = true;
    auto none = askCopy(600, 0);
    g_noRow = false;
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.errorCode, 0);
    EXPECT_EQ(none.copyId, 0);
    EXPECT_TRUE(capture.contains("Archive file [600] quadrel [2] copy precedence [0] was not found."));
}

// The procedure's choice through the version-50 reply. Archive file 610 lies
// on copies whose precedence order is not their id order: held but invalid on
// 101 (precedence 1), aged on 102 (2), valid on 104 (3) and 103 (4), absent
// from 105 (5); another deployment's valid row of the same id lies on 101.
// Archive file 611 exists only in that other deployment. Archive file 612, of
// a subclient gone from the catalogue, is valid on 107 and 106, both of
// precedence 6.
TEST_F(CopyPrecedenceTest, Version50ChoosesByPrecedenceAndReadability) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (103, 10, 4), (104, 10, 3), (105, 10, 5),"
        " (107, 10, 6), (106, 10, 6);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, isValid) VALUES"
        " (610, 'af610', 2, 10, 500, 4, 1), (610, 'af610', 3, 10, 500, 4, 1), (611, 'af611', 3, 10, 500, 4, 1),"
        " (612, 'af612', 2, 10, 599, 4, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, agedBy) VALUES"
        " (612, 2, 107, 1, 0), (612, 2, 106, 1, 0),"
        " (610, 2, 101, 0, 0), (610, 2, 102, 0, 5), (610, 2, 103, 1, 0), (610, 2, 104, 1, 0), (610, 3, 101, 1, 0),"
        " (611, 3, 101, 1, 0)");
    const struct {
        const char* what;
        uint64_t archFileId, precedence;
        bool agedData;
        int64_t errorCode, copyId;
    } cases[] = {
        {"lowest readable precedence, not lowest id", 610, 0, false, 0, 104},
        {"an aged row is readable with aged data", 610, 0, true, 0, 102},
        {"an aged row without aged data (54)", 610, 2, false, 54, 102},
        {"held but invalid (54)", 610, 1, false, 54, 101},
        {"a copy without the file (53)", 610, 5, false, 53, 105},
        {"no copy of that precedence (52)", 610, 9, false, 52, 0},
        {"only another deployment's file of the id (51)", 611, 0, false, 51, 0},
        {"one precedence on two copies: the lower id", 612, 0, false, 0, 106},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", c.agedData ? "1" : "0"), 0);
        const auto reply = askCopy(c.archFileId, c.precedence);
        EXPECT_EQ(reply.errorCode, c.errorCode) << c.what;
        EXPECT_EQ(reply.copyId, c.copyId) << c.what;
    }
    EXPECT_EQ(askCopy(610, 5).afcFlags, 0) << "no row on the copy, no flags";
    const auto orphan = askCopy(612, 0);
    EXPECT_EQ(orphan.appType, 0);
    EXPECT_EQ(orphan.clientId, 0);
}

TEST_F(CopyPrecedenceTest, Version50DatabaseFailureCarriesTwoTwice) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileCopyByPrecedence");
    auto reply = askCopy(600, 0);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.errorCode, 2);
    EXPECT_EQ(reply.copyId, 0);
    EXPECT_EQ(reply.clientId, 0);

    // Outside a request nothing is sent, and that is said.
    ZKA_GetCopyIdByAfileCopyPrec50Req_t request{600, 0, 2, 0};
    EXPECT_EQ(session.getCopyIdByAfileCopyPrec(&request), 0);
    EXPECT_TRUE(capture.contains("Error sending successful response message."));
}

TEST_F(CopyPrecedenceTest, NameLookUpAnswers) {
    const struct {
        const char* what;
        const char* name;
        int64_t precedence;
        uint64_t clientId;
        int64_t status;
        uint64_t archFileId;
        int64_t archCopyId, streamNum;
    } cases[] = {
        {"lowest copy", "af600", 0, 900, 0, 600, 101, 3},
        {"-1 reads as 0", "af600", -1, 900, 0, 600, 101, 3},
        {"copy of a precedence", "af600", 2, 900, 0, 600, 102, 4},
        {"name unknown to the catalogue", "missing", 0, 900, 49, 0, 0, 0},
        {"several files of the name", "dup", 0, 900, 149, 0, 0, 0},
        {"known name, nothing qualifies", "af600", 0, 901, 50, 0, 0, 0},
        {"client id too wide for its column", "af600", 0, (1ull << 32) + 900, 50, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto reply = askName(c.name, c.precedence, c.clientId);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.found.afile.archFileId, c.archFileId) << c.what;
        EXPECT_EQ(reply.found.archCopyId, c.archCopyId) << c.what;
        EXPECT_EQ(reply.found.streamNum, c.streamNum) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(reply.found.afile.quadrelId, 2u) << c.what;
            EXPECT_EQ(reply.found.afile.archGroupId, 10u) << c.what;
            EXPECT_EQ(reply.found.appId, 500) << c.what;
            EXPECT_EQ(reply.found.appType, 33) << c.what;
        }
    }
    EXPECT_TRUE(capture.contains("Archive file name [missing] was not found in database."));
    EXPECT_TRUE(capture.contains("Duplicate archive files found for name [dup]"));

    // Under diagnostic logging a found copy is named in the log.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
    EXPECT_EQ(askCopy(600, 2).copyId, 102);
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_TRUE(capture.contains("Found archFileId [600] quadrelId [2] archCopyId [102] using copy precedence [2]."));

    standIn("archFileByName", &refuseOddly);
    EXPECT_EQ(askName("af600", 0).status, 2);
    EXPECT_TRUE(capture.contains("Unknown failure code from ArchFileByName"));
}

TEST_F(CopyPrecedenceTest, NameLookUpInProcess) {
    ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", "1"), 0);
    GetAfileIdByNameDBCopyPrecArgs_t args;
    args.clientId = 900;
    args.instanceId = 800;
    args.fileName = "af600";
    args.copyPrecedence = -1;
    GetAfileIdByNameDBCopyPrecRet_t ret;
    ASSERT_EQ(hx.getAfileIdByNameDBCopyPrec(&args, &ret), 0);
    EXPECT_EQ(ret.afile.archFileId, 600u);
    EXPECT_EQ(ret.archCopyId, 101);
    // The caller's record keeps what was used.
    EXPECT_EQ(args.includeAgedData, 1);
    EXPECT_EQ(args.copyPrecedence, 0);

    EXPECT_EQ(hx.getAfileIdByNameDBCopyPrec(&args, nullptr), -1);
    args.fileName = "dup";
    GetAfileIdByNameDBCopyPrecRet_t untouched;
    EXPECT_EQ(hx.getAfileIdByNameDBCopyPrec(&args, &untouched), 149);
    EXPECT_EQ(untouched.afile.archFileId, 0u);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileByName");
    EXPECT_EQ(hx.getAfileIdByNameDBCopyPrec(&args, &untouched), 2005);
    EXPECT_TRUE(net.replies().empty());
}

}  // namespace
