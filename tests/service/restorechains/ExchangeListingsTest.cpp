// The Exchange listings (0x0D0000D0, 0x0D0000D1) and the Exchange backup size
// (0x0D0000A7): the storage-group name, where each walk stops and what the
// size counts.
#include <string>
#include <utility>
#include <vector>

#include "tests/service/restorechains/RestoreChainKit.h"

namespace {

using restorechainstest::DBRowValues;
using restorechainstest::ScriptedProcedure;

constexpr uint64_t kFullAndLogs = 0x0D0000D0;
constexpr uint64_t kByTime = 0x0D0000D1;
constexpr uint64_t kBackupSize = 0x0D0000A7;
// The listings do not answer with the request code plus one, as the size request does (0x0D0000A7,
// 0x0D0000A8), so each reply code has to be named.
constexpr uint64_t kListReply = 0x0D00006C;
constexpr uint64_t kByTimeReply = 0x0D000086;
constexpr uint64_t kSizeReply = 0x0D0000A8;
constexpr uint64_t kExcludeAged = 0x8;
// The largest signed 32-bit value. The by-time listing and the size write it into the request's
// beforeDate when they search without an upper limit.
constexpr int64_t kLatest = 0x7FFFFFFF;
constexpr uint64_t kExchangeType = 9;

// Exchange subclient 500, storage group \SG1\ on copy 101, by time: "\SG1\it's"
// (20, log, 500), DB1 full (21, 1000), logs (22, 1100), DB2 full (23, 2000),
// DB1 full (24, 3000), logs (25, 3100), DB2 full (26, 3200); and DB9 full of
// \SG2\ (27, 3300). Each file's size is ten times its id. Logs of \SG1\ that
// never qualify: file 28 of subclient 501, index file 29 and invalid file 30.
class ExchangeListingsTest : public restorechainstest::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        // The doubled quote in file 20's name is the SQL escape; the stored name holds a single
        // one.
        const struct {
            int id, cTime, job, level;
            const char* name;
        } files[] = {{20, 500, 9, 2, "\\SG1\\it''s"}, {21, 1000, 10, 1, "\\SG1\\DB1"}, {22, 1100, 11, 2, "\\SG1\\logs"},
                     {23, 2000, 12, 1, "\\SG1\\DB2"},  {24, 3000, 13, 1, "\\SG1\\DB1"}, {25, 3100, 14, 2, "\\SG1\\logs"},
                     {26, 3200, 15, 1, "\\SG1\\DB2"},  {27, 3300, 16, 1, "\\SG2\\DB9"}};
        for (const auto& f : files) {
            afile({.id = f.id, .appId = 500, .fileType = 1, .cTime = f.cTime, .jobId = f.job, .backupLevel = f.level,
                   .name = f.name});
            // With the size tied to the id, a total tells which files were counted: 510 is 260 +
            // 250, files 26 and 25.
            copy(f.id, 101, 0, 10 * f.id);
        }
        // Times 1060 to 1080 lie between the DB1 full at 1000 and the logs at 1100, inside ranges
        // the tests ask for. A lost check on subclient, file type or validity would therefore put
        // 28, 29 or 30 into a list.
        afile({.id = 28, .appId = 501, .fileType = 1, .cTime = 1060, .jobId = 17, .backupLevel = 2, .name = kLogs});
        afile({.id = 29, .appId = 500, .fileType = 2, .cTime = 1070, .jobId = 17, .backupLevel = 2, .name = kLogs});
        afile({.id = 30, .appId = 500, .fileType = 1, .cTime = 1080, .jobId = 17, .backupLevel = 2, .isValid = 0,
               .name = kLogs});
        // They get a copy just as the qualifying files do, so a lacking copy cannot be what keeps
        // them out.
        for (int id : {28, 29, 30}) copy(id, 101);
    }
    static constexpr const char* kLogs = "\\SG1\\logs";

    ZKA_List37Resp_t fullAndLogs(ZKA_ListFullAndLogsForE2K60Req_t& req, std::vector<AfileList37Msg_t>& entries) {
        return postForList<ZKA_List37Resp_t>(kFullAndLogs, kListReply, req, entries);
    }
    // The request is not const: the handler stores the upper time it used in beforeDate, and tests
    // read it after the call.
    ZKA_ListForE2KResp_t byTime(ZKA_ListByTimeForE2K60Req_t& req, std::vector<AfileListForE2KMsg_t>& entries) {
        return postForList<ZKA_ListForE2KResp_t>(kByTime, kByTimeReply, req, entries);
    }
    // Earlier replies are dropped first, so that the one read back belongs to this request even
    // when a test asks for sizes in a loop.
    ZKA_GetBackupSizeResp_t size(ZKA_GetBackupSizeReq_t& req) {
        net.clearReplies();
        post(kBackupSize, req);
        return onlyReply<ZKA_GetBackupSizeResp_t>(kSizeReply);
    }
};

// The walk goes from the newest file at or before the given time back to the first full of the
// asked database, and the reply lists the result oldest first. For DB1 before 4000 it passes 26 (a
// DB2 full) and 25 (logs) and ends with 24, giving 24, 25, 26; file 27 is newer but belongs to
// \SG2\. Without such a full, as for DB7, it runs to the group's oldest file. Time 0 is not
// replaced by the latest time here, so it finds nothing and answers status 1.
TEST_F(ExchangeListingsTest, FullAndLogsStopAtTheDatabasesNewestFull) {
    const struct {
        const char* what;
        const char* name;
        int64_t before;
        uint64_t status;
        std::vector<uint64_t> afiles;
    } cases[] = {
        {"another database's full is passed", "\\SG1\\DB1", 4000, 0, {24, 25, 26}},
        {"the database's own full ends the list", "\\SG1\\DB2", 4000, 0, {26}},
        {"an older time", "\\SG1\\DB1", 2500, 0, {21, 22, 23}},
        {"no full of the database: all of the group", "\\SG1\\DB7", 1050, 0, {20, 21}},
        {"time 0 is passed on unchanged", "\\SG1\\DB1", 0, 1, {}},
    };
    for (const auto& c : cases) {
        ZKA_ListFullAndLogsForE2K60Req_t req{.appId = 500, .archFileName = c.name, .beforeDate = c.before,
                                             .flags = kExcludeAged};
        std::vector<AfileList37Msg_t> entries;
        EXPECT_EQ(fullAndLogs(req, entries).status, c.status) << c.what;
        EXPECT_EQ(afileIds(entries), c.afiles) << c.what;
    }
    // DB2's newest full is the whole list, so one entry can be checked field by field: deployment
    // 2, policy 10, the unused field 0, the time of file 26 and copy 101.
    ZKA_ListFullAndLogsForE2K60Req_t req{.appId = 500, .archFileName = "\\SG1\\DB2", .beforeDate = 4000};
    std::vector<AfileList37Msg_t> entries;
    fullAndLogs(req, entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::vector<uint64_t>({entries[0].quadrelId, entries[0].archGroupId, entries[0].unused,
                                     entries[0].createTime, entries[0].copyId}),
              std::vector<uint64_t>({2, 10, 0, 3200, 101}));
}

// Rows of the procedure, newest first: id, deployment, name, time, level, job,
// size, policy, copy.
DBRowValues row(long long id, const char* name, long long level, long long job = 1, long long size = 0,
                long long quadrel = 2) {
    // The time follows from the id, so row 6 carries 600; policy 10 and copy 101 are the same in
    // every row.
    return {id, quadrel, std::string(name), 100 * id, level, job, size, 10LL, 101LL};
}

// The procedure is asked for the part of the name up to its second backslash, followed by
// "\e2k.db". "\SG1\DB1\part" thus gives the same question as "\SG1\DB1", while "DB1" and "\DB1"
// have no second backslash and leave the group part empty.
TEST_F(ExchangeListingsTest, DatabaseNameIsCutToItsStorageGroup) {
    const struct {
        const char* name;
        const char* asked;
    } cases[] = {
        {"\\SG1\\DB1", "\\SG1\\\\e2k.db"},
        {"\\SG1\\DB1\\part", "\\SG1\\\\e2k.db"},
        {"DB1", "\\e2k.db"},
        {"\\DB1", "\\e2k.db"},
    };
    for (const auto& c : cases) {
        // Only a full of exactly the asked name ends the list, not another level of that name.
        ScriptedProcedure procedure("archFileByTimeForE2K", {row(6, c.name, 2), row(5, "x", 2), row(4, "\\SG1\\DB2", 1),
                                                             row(3, c.name, 1), row(2, "DB1", 1)});
        ZKA_ListFullAndLogsForE2K60Req_t req{.appId = 500, .archFileName = c.name, .beforeDate = 77,
                                             .copyPrecedence = 2, .flags = kExcludeAged};
        std::vector<AfileList37Msg_t> entries;
        fullAndLogs(req, entries);
        // The inputs are, in order, the subclient, the cut name, the earliest time 0, the latest
        // time 77, the copy precedence 2 and a final 0.
        EXPECT_EQ(ScriptedProcedure::inputs(), (DBRowValues{500LL, std::string(c.asked), 0LL, 77LL, 2LL, 0LL}))
            << c.name;
        EXPECT_EQ(afileIds(entries), (std::vector<uint64_t>{3, 4, 5, 6})) << c.name;
    }
}

// An afterDate of 0 makes the listing run from the latest time back to the first full, whatever
// beforeDate says: 1000 is overwritten and only file 26 comes back. Any other afterDate lists the
// whole range, passing fulls on the way, with both ends included: 1100 to 3100 holds files 22 and
// 25, and 3099 loses 25. A beforeDate of 0 then means no upper limit.
TEST_F(ExchangeListingsTest, ByTimeRunsToTheNewestFullWithoutAnEarliestTime) {
    const struct {
        const char* what;
        const char* name;
        int64_t after, before;
        uint64_t status;
        std::vector<uint64_t> afiles;
        int64_t writtenBefore;
    } cases[] = {
        {"after 0: up to the latest time, to the first full", "\\SG1\\\\e2k.db", 0, 1000, 0, {26}, kLatest},
        {"both dates: every row of the range", "\\SG1\\\\e2k.db", 1050, 3150, 0, {22, 23, 33, 24, 25}, 3150},
        {"one database by its name", "\\SG1\\DB1", 1, 3500, 0, {21, 24}, 3500},
        {"before 0: up to the latest time", "\\SG1\\DB1", 1001, 0, 0, {24}, kLatest},
        {"a name holding a quote", "\\SG1\\it's", 1, 0, 0, {20}, kLatest},
        {"nothing in the range", "\\SG1\\\\e2k.db", 5000, 6000, 1, {}, 6000},
        {"newest first by time, not by id: 32 is older than 26", "\\SG1\\\\e2k.db", 3155, 3250, 0, {32, 26}, 3250},
        {"both dates on files' times", "\\SG1\\\\e2k.db", 1100, 3100, 0, {22, 23, 33, 24, 25}, 3100},
        {"one name up to a file's time: not 28 to 30", kLogs, 1, 3100, 0, {22, 33, 25}, 3100},
        {"one name from a file's time", kLogs, 1100, 3099, 0, {22, 33}, 3099},
    };
    // Log file 32 (3160) has a higher id than the newer full 26. Log file 33
    // (2500) is read from its only copy, copy 2; deployment 3 holds a copy 1
    // of a file 33 of its own, and of a file 25.
    afile({.id = 32, .appId = 500, .fileType = 1, .cTime = 3160, .jobId = 18, .backupLevel = 2, .name = kLogs});
    copy(32, 101);
    afile({.id = 33, .appId = 500, .fileType = 1, .cTime = 2500, .jobId = 19, .backupLevel = 2, .name = kLogs});
    copy(33, 102);
    // A read that matched on the file id without the deployment could take these rows for copies
    // of files 33 and 25.
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (33, 3, 101, 1), (25, 3, 101, 1)");
    for (const auto& c : cases) {
        ZKA_ListByTimeForE2K60Req_t req{.appId = 500, .archFileName = c.name, .afterDate = c.after,
                                        .beforeDate = c.before, .flags = kExcludeAged};
        std::vector<AfileListForE2KMsg_t> entries;
        EXPECT_EQ(byTime(req, entries).status, c.status) << c.what;
        EXPECT_EQ(afileIds(entries), c.afiles) << c.what;
        // The limit is written back even when nothing is found: the empty range still shows 6000.
        EXPECT_EQ(req.beforeDate, c.writtenBefore) << c.what;
    }
    // The one entry whole, by the storage group and by the file's own name.
    for (const char* name : {"\\SG1\\\\e2k.db", kLogs}) {
        // Only file 25 (3100) lies in this range; 24 (3000) and 32 (3160) fall just outside it.
        // Both ways of asking must fill the entry alike.
        ZKA_ListByTimeForE2K60Req_t req{.appId = 500, .archFileName = name, .afterDate = 3050, .beforeDate = 3150};
        std::vector<AfileListForE2KMsg_t> entries;
        byTime(req, entries);
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(std::vector<uint64_t>({entries[0].quadrelId, entries[0].archGroupId, entries[0].archFileId,
                                         entries[0].unused, entries[0].createTime, entries[0].backupLevel,
                                         entries[0].copyId}),
                  std::vector<uint64_t>({2, 10, 25, 0, 3100, 2, 101}))
            << name;
    }
}

// Subclient 502's logs of \SG3\: file 40 (4000) is aged on copy 1 and valid
// on copy 2; file 41 (4100) is valid on both, its copy 1 row bearing a flag
// other than aged; file 42 (4200) is invalid on copy 1 and valid on copy 2.
// Each is read from the copy that the precedence and the aged-data choice
// give, by its name or by its storage group alike.
TEST_F(ExchangeListingsTest, ByTimeReadsEachFileFromTheCopyThePrecedenceAndAgeChoose) {
    // The ids also set the times, 4000 to 4200, so every file lies inside the range 1 to 5000 and
    // only the choice of copy decides what is listed.
    for (int id : {40, 41, 42}) {
        afile({.id = id, .appId = 502, .fileType = 1, .cTime = 100 * id, .jobId = id, .backupLevel = 2,
               .name = "\\SG3\\logs"});
        copy(id, 102);
    }
    copy(40, 101, 0x100);
    copy(41, 101, 0x1);
    // The row exists but is invalid, so file 42 can be read from copy 2 only, even where aged data
    // is wanted.
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (42, 2, 101, 0)");
    // This is kExcludeAged with bit 0x10 added, so that bit alone makes the difference between the
    // two choices.
    constexpr uint64_t kIncludeAged = 0x18;
    const struct {
        const char* what;
        int64_t precedence;
        uint64_t flags;
        // A named precedence is strict. With copy 1 asked and aged data excluded, file 40 is left
        // out and not taken from its valid copy 2; file 42 is left out for its invalid row. With
        // precedence 0 each file falls through to the next copy that fits.
        std::vector<std::pair<uint64_t, uint64_t>> read;  // file, copy; oldest first
    } cases[] = {
        {"the lowest valid copy that is not aged", 0, kExcludeAged, {{40, 102}, {41, 101}, {42, 102}}},
        {"the lowest valid copy, aged or not", 0, kIncludeAged, {{40, 101}, {41, 101}, {42, 102}}},
        {"copy 2 by precedence", 2, kExcludeAged, {{40, 102}, {41, 102}, {42, 102}}},
        {"copy 1 by precedence: not aged", 1, kExcludeAged, {{41, 101}}},
        {"copy 1 by precedence, aged or not", 1, kIncludeAged, {{40, 101}, {41, 101}}},
    };
    for (const char* name : {"\\SG3\\logs", "\\SG3\\\\e2k.db"}) {
        for (const auto& c : cases) {
            ZKA_ListByTimeForE2K60Req_t req{.appId = 502, .archFileName = name, .afterDate = 1, .beforeDate = 5000,
                                            .copyPrecedence = c.precedence, .flags = c.flags};
            std::vector<AfileListForE2KMsg_t> entries;
            EXPECT_EQ(byTime(req, entries).status, 0u) << name << ": " << c.what;
            std::vector<std::pair<uint64_t, uint64_t>> read;
            // The copy is compared along with the file, since a file read from the wrong copy
            // would still have the right id.
            for (const AfileListForE2KMsg_t& e : entries) read.emplace_back(e.archFileId, e.copyId);
            EXPECT_EQ(read, c.read) << name << ": " << c.what;
        }
    }
}

// Without an earliest time the sum runs through the newest full job and on until a full of a
// different job or deployment, which is not counted. In the first case job 4 is that full job: 1 +
// 2 + 4 + 8 = 15, and the full of job 2 ends the walk before 16. Sizes are powers of two, so a
// total shows exactly which rows went in. The rows are taken in the order scripted, not by their
// times. No rows gives status 0 and a total of 0, where the listings answer status 1.
TEST_F(ExchangeListingsTest, BackupSizeCountsBackToTheNewestFullJob) {
    const struct {
        const char* what;
        std::vector<DBRowValues> rows;
        int64_t after;
        int64_t total;
    } cases[] = {
        {"a full of an older job ends the walk uncounted",
         {row(1, "a", 2, 5, 1), row(2, "a", 1, 4, 2), row(3, "a", 1, 4, 4), row(4, "a", 2, 3, 8),
          row(5, "a", 1, 2, 16), row(6, "a", 2, 1, 32)},
         0, 15},
        {"a full of another deployment ends it too",
         {row(1, "a", 1, 4, 1), row(2, "a", 1, 4, 2, 3), row(3, "a", 2, 4, 4)}, 0, 1},
        {"with an earliest time every row counts",
         {row(1, "a", 2, 5, 1), row(2, "a", 1, 4, 2), row(5, "a", 1, 2, 16)}, 100, 19},
        {"no rows", {}, 0, 0},
    };
    for (const auto& c : cases) {
        ScriptedProcedure procedure("archFileByTimeForE2K", c.rows);
        ZKA_GetBackupSizeReq_t req{.archFileName = "db", .appId = 500, .appType = kExchangeType,
                                   .copyPrecedence = 1, .afterDate = c.after, .beforeDate = 900};
        const ZKA_GetBackupSizeResp_t reply = size(req);
        EXPECT_EQ(reply.status, 0u) << c.what;
        EXPECT_EQ(reply.backupSize, c.total) << c.what;
        // With no earliest time the asked limit of 900 gives way to the latest time; otherwise 900
        // is passed on.
        EXPECT_EQ(ScriptedProcedure::inputs(),
                  (DBRowValues{500LL, std::string("db"), c.after, c.after == 0 ? kLatest : 900LL, 1LL, 0LL}))
            << c.what;
    }
    // The third case is repeated with diagnostics set to 1, to check the line that names the total
    // and the inputs.
    diagnostics("1");
    ScriptedProcedure procedure("archFileByTimeForE2K", cases[2].rows);
    ZKA_GetBackupSizeReq_t req{.archFileName = "db", .appId = 500, .appType = kExchangeType,
                               .copyPrecedence = 1, .afterDate = 100, .beforeDate = 900};
    EXPECT_EQ(size(req).backupSize, 19);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Got backupSize [19] for appId [500] archFileName [db] afterDate [100] beforeDate [900] "
                                 "copyPrecedence [1] includeAgedData [0]"));
}

TEST_F(ExchangeListingsTest, BackupSizeIsAnsweredForExchangeTypesOnly) {
    // The storage group: DB2's full job and the logs after it; DB2 by its
    // name: its newest full only, the older full being another job.
    const struct {
        const char* name;
        // For the group, file 26 (260) and the logs 25 (250) count, and DB1's full 24 of another
        // job ends the walk. Asked by name, DB2 has only fulls: 26 counts and 23, of job 12, ends
        // it.
        int64_t size;
    } asks[] = {{"\\SG1\\\\e2k.db", 260 + 250}, {"\\SG1\\DB2", 260}};
    for (uint64_t type : {9, 15, 53}) {
        for (const auto& ask : asks) {
            ZKA_GetBackupSizeReq_t req{.archFileName = ask.name, .appId = 500, .appType = type};
            const ZKA_GetBackupSizeResp_t reply = size(req);
            EXPECT_EQ(reply.status, 0u) << type << " " << ask.name;
            EXPECT_EQ(reply.backupSize, ask.size) << type << " " << ask.name;
            EXPECT_EQ(req.beforeDate, kLatest) << type << " " << ask.name;
        }
    }
    // Type 7 gets no reply at all, not one with an error status, and beforeDate keeps its 0
    // because the request is left untouched.
    ZKA_GetBackupSizeReq_t other{.archFileName = "\\SG1\\\\e2k.db", .appId = 500, .appType = 7};
    net.clearReplies();
    post(kBackupSize, other);
    EXPECT_TRUE(net.replies().empty());
    EXPECT_EQ(other.beforeDate, 0);
}

// A subclient or copy precedence too wide for its input names no archive
// file: the procedure is not asked, never with the low half.
TEST_F(ExchangeListingsTest, ASubclientOrPrecedenceTooWideForItsInputFindsNothing) {
    // Cut to 32 bits, kHigh + 500 would become 500 and kHigh + 1 would become 1, both usable
    // values. A scripted row stands ready, so a call made with the low half would show.
    constexpr uint64_t kHigh = uint64_t{1} << 32;
    const struct {
        const char* what;
        uint64_t appId;
        int64_t precedence;
    } cases[] = {{"a subclient", kHigh + 500, 1}, {"a copy precedence", 500, static_cast<int64_t>(kHigh) + 1}};
    for (const auto& c : cases) {
        ScriptedProcedure procedure("archFileByTimeForE2K", {row(2, "\\SG1\\DB1", 1, 1, 10)});
        ZKA_ListFullAndLogsForE2K60Req_t full{.appId = c.appId, .archFileName = "\\SG1\\DB1", .beforeDate = 77,
                                              .copyPrecedence = c.precedence};
        std::vector<AfileList37Msg_t> fullEntries;
        EXPECT_EQ(fullAndLogs(full, fullEntries).status, 1u) << c.what;
        ZKA_ListByTimeForE2K60Req_t byDate{.appId = c.appId, .archFileName = "\\SG1\\DB1", .afterDate = 1,
                                           .beforeDate = 77, .copyPrecedence = c.precedence};
        std::vector<AfileListForE2KMsg_t> timeEntries;
        EXPECT_EQ(byTime(byDate, timeEntries).status, 1u) << c.what;
        ZKA_GetBackupSizeReq_t sized{.archFileName = "db", .appId = c.appId, .appType = kExchangeType,
                                     .copyPrecedence = c.precedence, .beforeDate = 77};
        const ZKA_GetBackupSizeResp_t reply = size(sized);
        // The size reports nothing found as status 0 with total 0, unlike the two listings above,
        // which answer 1.
        EXPECT_EQ(reply.status, 0u) << c.what;
        EXPECT_EQ(reply.backupSize, 0) << c.what;
        EXPECT_TRUE(ScriptedProcedure::inputs().empty()) << c.what;
    }
}

TEST_F(ExchangeListingsTest, DatabaseErrorsAnswerStatus2) {
    // The size reads the deployment's aged-data option first.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 2011);
    ZKA_GetBackupSizeReq_t sizeReq{.archFileName = "\\SG1\\\\e2k.db", .appId = 500, .appType = kExchangeType};
    const ZKA_GetBackupSizeResp_t sizeReply = size(sizeReq);
    EXPECT_EQ(sizeReply.status, 2u);
    EXPECT_EQ(sizeReply.backupSize, 260);  // the total reached before the error

    injectFetchFault();
    ZKA_ListFullAndLogsForE2K60Req_t fullReq{.appId = 500, .archFileName = "\\SG1\\DB1", .beforeDate = 4000,
                                             .flags = kExcludeAged};
    std::vector<AfileList37Msg_t> fullEntries;
    const ZKA_List37Resp_t fullReply = fullAndLogs(fullReq, fullEntries);
    EXPECT_EQ(fullReply.status, 2u);
    EXPECT_EQ(fullReply.count, 0u);

    // The failure again comes after two good fetches, yet the listing reports a count of 0: unlike
    // the size, it hands out no partial result.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 2011);
    ZKA_ListByTimeForE2K60Req_t timeReq{.appId = 500, .archFileName = "\\SG1\\\\e2k.db", .afterDate = 1,
                                        .flags = kExcludeAged};
    std::vector<AfileListForE2KMsg_t> timeEntries;
    const ZKA_ListForE2KResp_t timeReply = byTime(timeReq, timeEntries);
    EXPECT_EQ(timeReply.status, 2u);
    EXPECT_EQ(timeReply.count, 0u);
}

}  // namespace
