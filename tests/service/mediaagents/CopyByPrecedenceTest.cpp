/*
 * Checks two archive file lookups of hx against seeded rows: the copy to read a file from, chosen
 * by copy precedence, and the newest archive file of a subclient up to a given time. Both tests go
 * through a table of inputs with the expected status and id, then look at the other returned
 * fields for one row, and end with an injected database fault that must give status 2. The order
 * matters in the first test: the option for aged data is switched on after the cases that run
 * without it.
 */
#include "frame/records/GetLastAfileByAppRetHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::MediaAgentTest;

// Archive file 600 of subclient 500: invalid on copy 101, valid on copy 102,
// aged on copy 103 (invalid, agedBy set), absent from every other copy, 104 among them.
TEST_F(MediaAgentTest, CopyToReadAnArchiveFileFromByCopyPrecedence) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, type) VALUES (104, 10, 4, 'Fourth', 1, 2);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, isValid) VALUES"
        " (600, 'af600', 2, 10, 500, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags, agedBy) VALUES"
        " (600, 2, 101, 0, 0, 0), (600, 2, 102, 1, 8, 0), (600, 2, 103, 0, 0, 5)");
    // copyId is expected on failures as well: 101 and 104 are named although the file cannot be
    // read there, while 0 says that no copy was found.
    struct Case {
        const char* what;
        uint64_t archFileId, precedence;
        int status;
        int64_t copyId;
    };
    // Precedence 0 asks for no particular copy: 101 holds the file as invalid, so 102 answers.
    // Precedence 4 finds copy 104 without a row for the file, whereas precedence 9 finds no copy,
    // so both have status 1 but different copy ids.
    const Case cases[] = {
        {"the readable copy of lowest precedence", 600, 0, 0, 102},
        {"the copy of a precedence", 600, 2, 0, 102},
        {"a copy holding the file unreadably (54)", 600, 1, 1, 101},
        {"a copy without the file (53)", 600, 4, 1, 104},
        {"no copy of that precedence (52)", 600, 9, 1, 0},
        {"an unknown archive file (51)", 699, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GetCopyIdByAfileCopyPrecArgs_t args;
        args.archFileId = c.archFileId;
        args.quadrelId = 2;
        args.copyPrecedence = c.precedence;
        // A new result per case keeps a value of the previous case from satisfying the checks.
        GetCopyIdByAfileCopyPrecRet_t ret;
        EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), c.status) << c.what;
        EXPECT_EQ(ret.copyId, c.copyId) << c.what;
    }
    GetCopyIdByAfileCopyPrecArgs_t args;
    args.archFileId = 600;
    args.quadrelId = 2;
    args.copyPrecedence = 4;
    GetCopyIdByAfileCopyPrecRet_t ret;
    EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 1);
    EXPECT_EQ(ret.afcIsValid, 0) << "no row on the copy";
    // The same result object is used again, so the successful call has to overwrite the afcIsValid
    // of 0 left by the failed one.
    args.copyPrecedence = 0;
    ASSERT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 0);
    EXPECT_EQ(ret.afcFlags, 8);
    EXPECT_EQ(ret.afcIsValid, 1);
    EXPECT_EQ(ret.appId, 500);
    // The rows seeded above hold neither an application type nor a client, so both have to be
    // reached through subclient 500.
    EXPECT_EQ(ret.appType, 33);
    EXPECT_EQ(ret.clientId, 900);

    // Aged data is readable when the deployment includes it.
    ASSERT_EQ(ZKGlobalParam::set("ShowAgedDataOption", "1"), 0);
    // Copy 103 is invalid but has agedBy 5, so with the option on it is served with status 0. Copy
    // 101 is invalid with agedBy 0, the other kind of unreadable.
    args.copyPrecedence = 3;
    EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 0);
    EXPECT_EQ(ret.copyId, 103);

    // Status 2 keeps a database failure apart from status 1, which says that no readable copy was
    // found.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archFileCopyByPrecedence");
    EXPECT_EQ(hx.getCopyIdByAfileCopyPrec(&args, &ret), 2);
}

// The newest archive file of a subclient at or before a time, with the type
// and validity filters only when asked for.
TEST_F(MediaAgentTest, NewestArchiveFileOfASubclient) {
    // 612 is the newest file of subclient 500 but invalid, and 611 is its one file of type 2. 613
    // is newer still but belongs to subclient 501, so no case may return it.
    sql("INSERT INTO archFile (id, name, objName1, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid)"
        " VALUES (610, 'a', 'o610', 2, 10, 500, 1, 100, 41, 1), (611, 'b', 'o611', 2, 10, 500, 2, 200, 42, 1),"
        " (612, 'c', 'o612', 2, 10, 500, 1, 300, 43, 0), (613, 'd', 'o613', 2, 10, 501, 1, 400, 44, 1)");
    struct Case {
        const char* what;
        uint64_t appId, beforeTime, fileType, flags;
        int status;
        int64_t archFileId;
    };
    // The time 0x7FFFFFFF lies above all seeded times and so excludes nothing. A limit of 250
    // drops 612 (300) and leaves 611 (200). Type 1 with flags 1 drops 611 by its type and 612 by
    // its validity, which leaves 610.
    const Case cases[] = {
        {"newest of any type", 500, 0x7FFFFFFF, 0, 0, 0, 612},
        {"before a time", 500, 250, 0, 0, 0, 611},
        {"of one type", 500, 0x7FFFFFFF, 2, 0, 0, 611},
        {"valid only", 500, 0x7FFFFFFF, 1, 1, 0, 610},
        {"none before the time", 500, 50, 0, 0, 2, 0},
        {"a subclient without files", 502, 0x7FFFFFFF, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        GetLastAfileByAppArgsHX_t args;
        args.appId = c.appId;
        args.beforeTime = c.beforeTime;
        args.fileType = c.fileType;
        args.flags = c.flags;
        GetLastAfileByAppRetHX_t ret;
        EXPECT_EQ(hx.getLastAfileByApp(&args, &ret), c.status) << c.what;
        EXPECT_EQ(ret.archFileId, c.archFileId) << c.what;
    }
    GetLastAfileByAppArgsHX_t args;
    args.appId = 500;
    args.beforeTime = 250;
    GetLastAfileByAppRetHX_t ret;
    ASSERT_EQ(hx.getLastAfileByApp(&args, &ret), 0);
    EXPECT_EQ(ret.name, "b");
    EXPECT_EQ(ret.objName1, "o611");
    EXPECT_EQ(ret.jobId, 42);
    EXPECT_EQ(ret.cTime, 200);

    // This fault strikes while the row is read, and the log line has to name the subclient and the
    // time that were asked for.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.getLastAfileByApp(&args, &ret), 2);
    EXPECT_TRUE(capture.contains("Error retrieving archFile for appId [500] beforeTime [250]"));
}

}  // namespace
