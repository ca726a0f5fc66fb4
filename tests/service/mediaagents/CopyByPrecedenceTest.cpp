#include "platform/settings/ZKGlobalParam.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::MediaAgentTest;

// Archive file 600 of subclient 500: invalid on copy 101, valid on copy 102,
// aged on copy 103 (invalid, agedBy set), absent from every other copy.
TEST_F(MediaAgentTest, CopyToReadAnArchiveFileFromByCopyPrecedence) {
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, isValid) VALUES"
        " (600, 'af600', 2, 10, 500, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags, agedBy) VALUES"
        " (600, 2, 101, 0, 0, 0), (600, 2, 102, 1, 8, 0), (600, 2, 103, 0, 0, 5)");
    struct Case {
        const char* what;
        uint64_t archFileId, precedence;
        int status;
        int64_t copyId;
    };
    const Case cases[] = {
        {"the readable copy of lowest precedence", 600, 0, 0, 102},
        {"the copy of a precedence", 600, 2, 0, 102},
        {"a copy holding the file unreadably (54)", 600, 1, 1, 101},
        {"no copy of that precedence (52)", 600, 9, 1, 0},
        {"an unknown archive file (51)", 699, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GetCopyIdByAfileCopyPrecArgs_t args;
        args.archFileId = c.archFileId;
        args.quadrelId = 2;
        args.copyPrecedence = c.precedence;
        GetCopyIdByAfileCopyPrecRet_t ret;
        EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), c.status) << c.what;
        EXPECT_EQ(ret.copyId, c.copyId) << c.what;
    }
    GetCopyIdByAfileCopyPrecArgs_t args;
    args.archFileId = 600;
    args.quadrelId = 2;
    GetCopyIdByAfileCopyPrecRet_t ret;
    ASSERT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 0);
    EXPECT_EQ(ret.afcFlags, 8);
    EXPECT_EQ(ret.afcIsValid, 1);
    EXPECT_EQ(ret.appId, 500);
    EXPECT_EQ(ret.appType, 33);
    EXPECT_EQ(ret.clientId, 900);

    // Aged data is readable when the deployment includes it.
    zk::settings::set(ZKGlobalParam::kSection, "ShowAgedDataOption", "1");
    args.copyPrecedence = 3;
    EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 0);
    EXPECT_EQ(ret.copyId, 103);
    zk::settings::erase(ZKGlobalParam::kSection, "ShowAgedDataOption");

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileCopyByPrecedence");
    EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 2);
}

}  // namespace
