// The restore chain of a subclient (0x0D0000D3): which rows the chain keeps,
// where it ends, and what the procedure finds in the catalogue.
#include <string>
#include <vector>

#include "platform/seams/Seams.h"
#include "tests/service/restorechains/RestoreChainKit.h"

namespace {

using restorechainstest::DBRowValues;
using restorechainstest::ScriptedProcedure;

constexpr uint64_t kRequest = 0x0D0000D3;
constexpr uint64_t kReply = 0x0D00006C;
constexpr uint64_t kNewestOnly = 0x1;
constexpr uint64_t kSkip512 = 0x2;
constexpr uint64_t kExcludeAged = 0x8;
constexpr uint64_t kIncludeAged = 0x18;
constexpr int64_t kNow = 10000;

// Subclient 500: data files 1 (full, 1000), 2 (full, 2000), 3 (incremental,
// 3000; also on copy 2), 4 (incremental, 4000), the index file 5 (4001), the
// invalid file 6 (4500) and file 7 of level 512 (5000), whose only copy is
// aged. Subclient 501 of the same backup set: full data files "it's" (8,
// 1500) and "other" (9, 1600). Never in a chain asked for here: full file 11
// (1800) of 500, older than its newest full under a higher id; full file 12
// (1540) of subclient 503 of another client, instance and backup set.
class RestoreChainTest : public restorechainstest::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        zk::seams::setWallClock([] { return kNow; });
        afile({.id = 1, .appId = 500, .fileType = 1, .cTime = 1000, .jobId = 1, .backupLevel = 1});
        afile({.id = 2, .appId = 500, .fileType = 1, .cTime = 2000, .jobId = 2, .backupLevel = 1});
        afile({.id = 3, .appId = 500, .fileType = 1, .cTime = 3000, .jobId = 3, .backupLevel = 2});
        afile({.id = 4, .appId = 500, .fileType = 1, .cTime = 4000, .jobId = 4, .backupLevel = 2});
        afile({.id = 5, .appId = 500, .fileType = 2, .cTime = 4001, .jobId = 4, .backupLevel = 2});
        afile({.id = 6, .appId = 500, .fileType = 1, .cTime = 4500, .jobId = 5, .backupLevel = 2, .isValid = 0});
        afile({.id = 7, .appId = 500, .fileType = 1, .cTime = 5000, .jobId = 6, .backupLevel = 512});
        afile({.id = 8, .appId = 501, .fileType = 1, .cTime = 1500, .jobId = 7, .backupLevel = 1, .name = "it''s"});
        afile({.id = 9, .appId = 501, .fileType = 1, .cTime = 1600, .jobId = 8, .backupLevel = 1, .name = "other"});
        for (int id : {1, 2, 3, 4, 5, 6, 8, 9}) copy(id, 101);
        copy(3, 102);
        copy(7, 101, 0x100);
        afile({.id = 11, .appId = 500, .fileType = 1, .cTime = 1800, .jobId = 10, .backupLevel = 1});
        afile({.id = 12, .appId = 503, .fileType = 1, .cTime = 1540, .jobId = 11, .backupLevel = 1});
        copy(11, 101);
        copy(12, 101);
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (503, 901, 33, 8, 2, 'elsewhere')");
    }
    void TearDown() override { zk::seams::resetAll(); }

    ZKA_List37Resp_t list(ZKA_List60Req_t& req, std::vector<AfileList37Msg_t>& entries) {
        return postForList<ZKA_List37Resp_t>(kRequest, kReply, req, entries);
    }
};

TEST_F(RestoreChainTest, ChainRunsBackToTheNewestFullAndAnswersOldestFirst) {
    struct Case {
        const char* what;
        uint64_t appNumber, backupSetId;
        const char* name;
        int64_t before, copy;
        uint64_t flags;
        uint64_t status;
        std::vector<uint64_t> afiles;
    };
    const Case cases[] = {
        {"back to the newest full; the older full is not read", 500, 0, "", 4600, 0, kExcludeAged, 0, {2, 3, 4}},
        {"a file created at the very time", 500, 0, "", 4000, 0, kExcludeAged, 0, {2, 3, 4}},
        {"0 is now; aged level 512 included", 500, 0, "", 0, 0, kIncludeAged, 0, {2, 3, 4, 7}},
        {"aged copies left out", 500, 0, "", 0, 0, kExcludeAged, 0, {2, 3, 4}},
        {"level 512 left out on request", 500, 0, "", 0, 0, kSkip512 | kIncludeAged, 0, {2, 3, 4}},
        {"only the newest, though incremental", 500, 0, "", 3500, 0, kNewestOnly | kExcludeAged, 0, {3}},
        {"only the newest, though of level 512", 500, 0, "", 0, 0, kNewestOnly | kIncludeAged, 0, {7}},
        {"a full alone", 500, 0, "", 1500, 0, kExcludeAged, 0, {1}},
        {"no full on copy 2: all it holds", 500, 0, "", 4600, 2, kExcludeAged, 0, {3}},
        {"a name holding a quote", 501, 0, "it's", 0, 0, kExcludeAged, 0, {8}},
        {"the subclients of a backup set", 0, 1, "", 1550, 0, kExcludeAged, 0, {8}},
        {"nothing before the time", 500, 0, "", 500, 0, kExcludeAged, 1, {}},
        {"a subclient id too wide", (1ull << 32) + 500, 0, "", 0, 0, kExcludeAged, 1, {}},
        {"a copy precedence too wide: never copy 2", 500, 0, "", 4600, (1ll << 32) + 2, kExcludeAged, 1, {}},
    };
    for (const Case& c : cases) {
        ZKA_List60Req_t req{.appNumber = c.appNumber,
                            .backupSetId = c.backupSetId,
                            .archFileName = c.name,
                            .beforeDate = c.before,
                            .copy = c.copy,
                            .flags = c.flags};
        std::vector<AfileList37Msg_t> entries;
        const ZKA_List37Resp_t reply = list(req, entries);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(afileIds(entries), c.afiles) << c.what;
    }
    // An instance or a client alone names its subclients.
    for (const auto& [instance, client] : {std::pair<uint64_t, uint64_t>{7, 0}, {0, 900}}) {
        ZKA_List60Req_t req{.instanceId = instance, .clientId = client, .beforeDate = 1550, .flags = kExcludeAged};
        std::vector<AfileList37Msg_t> entries;
        list(req, entries);
        EXPECT_EQ(afileIds(entries), std::vector<uint64_t>{8}) << instance << " " << client;
    }

    ZKA_List60Req_t req{.appNumber = 500, .beforeDate = 3500, .flags = kExcludeAged};
    std::vector<AfileList37Msg_t> entries;
    list(req, entries);
    ASSERT_EQ(entries.size(), 2u);
    const AfileList37Msg_t& full = entries[0];
    EXPECT_EQ(std::vector<uint64_t>({full.quadrelId, full.archGroupId, full.archFileId, full.unused, full.createTime,
                                     full.copyId}),
              std::vector<uint64_t>({2, 10, 2, 0, 2000, 101}));
}

// Subclient 502 holds full file 20, whose copy 1 is invalid, and incremental
// files 21 (valid on copies 1 and 2, its copy 1 row bearing a flag other than
// aged) and 22 (on copy 2 only; deployment 3's file of the same id is valid on
// copy 1, and deployment 1's on copy 2 of policy 20). With no precedence each
// is read from its lowest-numbered valid copy of its own deployment; with
// precedence 1 only file 21 has that copy.
TEST_F(RestoreChainTest, EachFileIsReadFromItsLowestValidCopyOfItsOwnDeployment) {
    afile({.id = 20, .appId = 502, .fileType = 1, .cTime = 6000, .jobId = 20, .backupLevel = 1});
    afile({.id = 21, .appId = 502, .fileType = 1, .cTime = 6100, .jobId = 21, .backupLevel = 2});
    afile({.id = 22, .appId = 502, .fileType = 1, .cTime = 6200, .jobId = 22, .backupLevel = 2});
    for (int id : {20, 21, 22}) copy(id, 102);
    copy(21, 101, 0x1);
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, physicalSize, logicalSize)"
        " VALUES (20, 2, 101, 0, 0, 10, 11), (19, 3, 98, 0, 1, 10, 11), (22, 3, 101, 0, 1, 10, 11),"
        " (22, 1, 99, 0, 1, 10, 11);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (22, 'afile', 3, 10, 503, 1, 6200, 22, 2, 1), (19, 'afile', 3, 20, 503, 1, 5900, 19, 1, 1);"
        "INSERT INTO archGroup (id, name, defaultCopy) VALUES (20, 'SP-Other', 98);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type) VALUES (98, 20, 1, 'Primary', 1),"
        " (99, 20, 2, 'Secondary', 1)");

    const struct {
        uint64_t subclient;
        int64_t precedence;
        std::vector<std::pair<uint64_t, uint64_t>> read;  // file, copy
    } cases[] = {{502, 0, {{20, 102}, {21, 101}, {22, 102}}},
                 {502, 1, {{21, 101}}},
                 // Deployment 3 holds, first, full file 19 of subclient 503 written under policy 20: its copy 1
                 // is another copy than file 22's copy 1.
                 {503, 0, {{19, 98}, {22, 101}}}};
    for (const auto& c : cases) {
        ZKA_List60Req_t req{.appNumber = c.subclient, .copy = c.precedence, .flags = kExcludeAged};
        std::vector<AfileList37Msg_t> entries;
        EXPECT_EQ(list(req, entries).status, 0u) << c.subclient << " " << c.precedence;
        std::vector<std::pair<uint64_t, uint64_t>> read;
        for (const AfileList37Msg_t& e : entries) read.emplace_back(e.archFileId, e.copyId);
        EXPECT_EQ(read, c.read) << c.subclient << " " << c.precedence;
    }
}

// Rows of the procedure, newest first: id, deployment, policy, copy, time, level.
DBRowValues row(long long id, long long level, long long quadrel = 2) {
    return {id, quadrel, 10LL, 101LL, 100 * id, level};
}

TEST_F(RestoreChainTest, RepeatsLevel512AndTheFlagsShapeTheChain) {
    const std::vector<DBRowValues> rows = {row(10, 2), row(10, 2),  row(11, 512), row(12, 2), row(10, 2),
                                           row(10, 2, 3), row(13, 1), row(14, 1)};
    ScriptedProcedure procedure("archFileByNameTime", rows);
    const struct {
        uint64_t flags;
        std::vector<uint64_t> afiles;
    } cases[] = {
        {0, {13, 10, 10, 12, 11, 10}},
        {kSkip512, {13, 10, 10, 12, 10}},
        {kNewestOnly, {10}},
        {kNewestOnly | kSkip512, {10}},
    };
    for (const auto& c : cases) {
        ZKA_List60Req_t req{.appNumber = 500, .flags = c.flags};
        std::vector<AfileList37Msg_t> entries;
        EXPECT_EQ(list(req, entries).status, 0u) << c.flags;
        EXPECT_EQ(afileIds(entries), c.afiles) << c.flags;
    }
}

TEST_F(RestoreChainTest, ProcedureGetsTheRequestAndNowForTime0) {
    ScriptedProcedure procedure("archFileByNameTime", {});
    ZKA_List60Req_t req{.appNumber = 500, .backupSetId = 1, .instanceId = 7, .clientId = 900,
                        .archFileName = "it's", .copy = -1, .flags = kIncludeAged};
    std::vector<AfileList37Msg_t> entries;
    capture.clear();
    EXPECT_EQ(list(req, entries).status, 1u);
    EXPECT_TRUE(capture.contains("No qualified archive file found"));
    EXPECT_EQ(ScriptedProcedure::inputs(),
              (DBRowValues{500LL, 1LL, 7LL, 900LL, std::string("it's"), kNow, -1LL, 1LL}));
    EXPECT_EQ(req.beforeDate, 0);  // not written back
}

TEST_F(RestoreChainTest, DatabaseErrorAnswersNoEntries) {
    for (int passes : {0, 1}) {
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, passes, 2011);
        ZKA_List60Req_t req{.appNumber = 500, .beforeDate = 4600, .flags = kExcludeAged};
        std::vector<AfileList37Msg_t> entries;
        const ZKA_List37Resp_t reply = list(req, entries);
        EXPECT_EQ(reply.status, 2u) << passes;
        EXPECT_EQ(reply.count, 0u) << passes;
    }
}

TEST_F(RestoreChainTest, InProcessSendsNothing) {
    ZKA_List60Req_t req{.appNumber = 500, .beforeDate = 4600, .flags = kExcludeAged};
    EXPECT_EQ(hx.listAfilesForApp(&req), 0);
    EXPECT_TRUE(capture.contains("Found [3] archive files for appNumber[500]"));
    EXPECT_TRUE(net.replies().empty());
}

}  // namespace
