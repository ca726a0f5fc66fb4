// Delayed pruning of disk libraries: the levels and the bound of each pass,
// the ends of the pass loop, the procedure's pruning of waiting archive
// files, the look-up of waiting files and data-set aging.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Db/Proc/archAgeDataSetMembers.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::DBRowValues;
using zk::db::ProcCall;
using zk::db::faults::Point;
using zk::test::ProcedureStandIn;

constexpr long long kMB = 1LL << 20;

// The requests of the stand-in pass and its answer to each (none: no row).
std::vector<long long> g_requests;
std::function<DBRowValues(long long request)> g_pass;

int scriptedPass(ProcCall& call) {
    g_requests.push_back(call.intInput(1));
    DBRowValues row = g_pass(call.intInput(1));
    if (!row.empty()) call.yield(std::move(row));
    return 0;
}

// A pass that frees what it is asked for, with chunks left to prune.
DBRowValues freesAll(long long request) { return {request, 2 * request, 1LL, 0LL}; }

class DelayedPruneTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        g_requests.clear();
        g_pass = freesAll;
    }
    void TearDown() override { zk::db::faults::clearAll(); }

    void setMaxPruneSize(int mb) {
        sql("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MANAGED_DISK_SPACE_MAX_PRUNE_SIZE', " +
            std::to_string(mb) + ")");
    }

    AuxCopyPruneManager manager;
};

// Capacity 1000 MB at 80 percent: pruning starts once 800 MB are in use;
// below that nothing is run or logged.
TEST_F(DelayedPruneTest, PruningStartsWhenTheUseReachesTheThreshold) {
    ProcedureStandIn standIn("pruneDelayedMag", &scriptedPass);
    const struct {
        long long used;
        std::vector<long long> requests;
    } cases[] = {{700, {}}, {799, {}}, {800, {100 * kMB}}};
    for (const auto& c : cases) {
        g_requests.clear();
        zk::log::Capture capture;
        EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, c.used, 80, 10), 0) << c.used;
        EXPECT_EQ(g_requests, c.requests) << c.used;
        EXPECT_EQ(capture.lines().empty(), c.requests.empty()) << c.used;
    }
}

// Capacity 1000 MB at 80 percent with a margin of 10: 900 MB in use is 100 MB
// over the threshold and 200 MB over the target.
TEST_F(DelayedPruneTest, AimsForTheThresholdLessTheMargin) {
    ProcedureStandIn standIn("pruneDelayedMag", &scriptedPass);
    zk::log::Capture capture;
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);
    EXPECT_EQ(g_requests, std::vector<long long>{200 * kMB});
    const std::vector<std::string> expected = {
        "Config Parameter \"MMS2_CONFIG_MANAGED_DISK_SPACE_MAX_PRUNE_SIZE\" not set in MMConfigs table. Use [50000] "
        "by default!",
        "Library [3] -- Physical space to free [104857600], RegMaxSpaceToFreeMB[50000]",
        "Library[3] -- pruneDelayedMag :space to free [209715200] ",
        "Library [3] -- Total physical space freed [209715200].",
        "Library [3] -- Total logical  space freed [419430400].",
    };
    std::vector<std::string> texts;
    for (const auto& line : capture.lines())
        if (line.tag == "AuxCopyPruneManager::delayedMagLibraryPrune") texts.push_back(line.text);
    EXPECT_EQ(texts, expected);

    g_requests.clear();  // a margin above the threshold aims to free everything in use
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 90), 0);
    EXPECT_EQ(g_requests, std::vector<long long>{900 * kMB});
}

// 2000 MB to free in passes bounded by the setting: at least 512 MB, no bound
// at 0 or below, 50000 MB when missing.
TEST_F(DelayedPruneTest, TheSettingBoundsEachPass) {
    ProcedureStandIn standIn("pruneDelayedMag", &scriptedPass);
    const struct {
        int setting;  // 1: none
        std::vector<long long> requests;
        const char* line;
    } cases[] = {
        {1, {2000 * kMB}, "not set in MMConfigs table. Use [50000] by default!"},
        {100, {512 * kMB, 512 * kMB, 512 * kMB, 464 * kMB}, "is set to [100] in MMConfigs table."},
        {700, {700 * kMB, 700 * kMB, 600 * kMB}, "is set to [700] in MMConfigs table."},
        {0, {2000 * kMB}, "is set to [0] in MMConfigs table."},
        {-5, {2000 * kMB}, "is set to [-5] in MMConfigs table."},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM MMConfigs");
        if (c.setting != 1) setMaxPruneSize(c.setting);
        g_requests.clear();
        zk::log::Capture capture;
        EXPECT_EQ(manager.delayedMagLibraryPrune(3, 10000, 9000, 80, 10), 0) << c.setting;
        EXPECT_EQ(g_requests, c.requests) << c.setting;
        EXPECT_TRUE(capture.contains(c.line)) << c.setting;
        EXPECT_TRUE(capture.contains("RegMaxSpaceToFreeMB[" + std::to_string(c.setting == 1 ? 50000 : c.setting) + "]"));
    }
}

TEST_F(DelayedPruneTest, TheLoopEndsWhenNothingIsLeftOrAfterAHundredPasses) {
    ProcedureStandIn standIn("pruneDelayedMag", &scriptedPass);
    // A pass that frees a byte less than asked leaves a pass for that byte.
    g_pass = [](long long request) { return DBRowValues{request == 1 ? 1LL : request - 1, 0LL, 1LL, 0LL}; };
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);
    EXPECT_EQ(g_requests, (std::vector<long long>{200 * kMB, 1}));

    g_requests.clear();
    g_pass = [](long long) { return DBRowValues{10 * kMB, 0LL, 0LL, 0LL}; };
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);
    EXPECT_EQ(g_requests.size(), 1u);

    g_requests.clear();
    g_pass = [](long long) { return DBRowValues{0LL, 0LL, 1LL, 0LL}; };
    zk::log::Capture capture;
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);
    EXPECT_EQ(g_requests, std::vector<long long>(100, 200 * kMB));
    EXPECT_TRUE(capture.contains("Loop count reached max [100]- breaking out.."));
}

// A failing pass ends the loop with its code; what earlier passes freed is
// still reported.
TEST_F(DelayedPruneTest, AFailingPassEndsTheLoopWithItsCode) {
    ProcedureStandIn standIn("pruneDelayedMag", &scriptedPass);
    setMaxPruneSize(512);
    const struct {
        DBRowValues second;
        int result;
    } cases[] = {{{}, 100}, {{0LL, 0LL, 1LL, 7LL}, 7}};
    for (const auto& c : cases) {
        g_requests.clear();
        g_pass = [&c](long long request) { return g_requests.size() == 1 ? freesAll(request) : c.second; };
        zk::log::Capture capture;
        EXPECT_EQ(manager.delayedMagLibraryPrune(3, 10000, 9000, 80, 10), c.result);
        EXPECT_EQ(g_requests.size(), 2u);
        EXPECT_TRUE(capture.contains("Failed with error [" + std::to_string(c.result) + "]: "));
        EXPECT_TRUE(capture.contains("Library [3] -- Total physical space freed [536870912]."));
    }
    zk::db::faults::injectAfter(Point::Fetch, 1, 2005);
    g_requests.clear();
    g_pass = freesAll;
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 10000, 9000, 80, 10), 2005);
}

// Library 3 has archive files 70 (oldest) and 71 waiting on copy 5, library 4
// file 72. Chunk 900 (300 MB) holds file 70 only, chunk 901 (100 MB) files 70
// and 71, chunk 902 (50 MB) file 71 and file 73 of copy 6.
TEST_F(DelayedPruneTest, PassesPruneTheOldestWaitingFilesFirst) {
    sql("INSERT INTO archMagAFToBeAged (archFileId, copyId, quadrelId, libraryId, ctime) VALUES"
        " (70, 5, 2, 3, 100), (71, 5, 2, 3, 200), (72, 5, 2, 4, 50);"
        "INSERT INTO archChunk (id, quadrelId, physicalSize) VALUES (900, 2, 314572800), (901, 2, 104857600),"
        " (902, 2, 52428800);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, logicalSize)"
        " VALUES (900, 70, 2, 5, 2, 1000), (901, 70, 2, 5, 2, 200), (901, 71, 2, 5, 2, 30),"
        " (902, 71, 2, 5, 2, 4), (902, 73, 2, 6, 2, 5)");
    zk::log::Capture capture;
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);  // 200 MB: file 70 is enough
    EXPECT_TRUE(capture.contains("Library [3] -- Total physical space freed [314572800]."));
    EXPECT_TRUE(capture.contains("Library [3] -- Total logical  space freed [1200]."));
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId) FROM (SELECT archFileId FROM archMagAFToBeAged"
                           " ORDER BY archFileId)"),
              "71,72");
    EXPECT_EQ(catalog.text("SELECT group_concat(id) FROM (SELECT id FROM archChunk ORDER BY id)"), "901,902");

    capture.clear();  // file 71 frees chunk 901; chunk 902 still holds file 73
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);
    EXPECT_TRUE(capture.contains("Library [3] -- Total physical space freed [104857600]."));
    EXPECT_TRUE(capture.contains("Library [3] -- Total logical  space freed [34]."));
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId) FROM archMagAFToBeAged"), "72");
    EXPECT_EQ(catalog.text("SELECT group_concat(id) FROM archChunk"), "902");
    EXPECT_FALSE(capture.contains("Loop count reached max")) << "nothing was left to prune in library 3";

    // File 69 waits longer than file 68 though its id is higher; its chunk 904
    // (exactly the 200 MB asked) ends the pass. Its mapping on copy 6 (chunk
    // 905) stays, and chunks 904 of deployments 1 and 3 are other chunks. File
    // 69 of deployment 3 (in chunk 904 of its deployment) and file 69's copy 6
    // wait in library 4: their mappings and waiting rows stay.
    sql("INSERT INTO archMagAFToBeAged (archFileId, copyId, quadrelId, libraryId, ctime) VALUES"
        " (68, 5, 2, 3, 500), (69, 5, 2, 3, 400), (69, 6, 2, 4, 300), (69, 5, 3, 4, 300);"
        "INSERT INTO archChunk (id, quadrelId, physicalSize) VALUES (903, 2, 10485760), (904, 2, 209715200),"
        " (905, 2, 5242880), (904, 3, 1048576), (904, 1, 1024);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, logicalSize)"
        " VALUES (903, 68, 2, 5, 2, 3), (904, 69, 2, 5, 2, 7), (905, 69, 2, 6, 2, 9), (904, 80, 3, 5, 3, 1),"
        " (904, 69, 3, 5, 3, 20)");
    capture.clear();
    EXPECT_EQ(manager.delayedMagLibraryPrune(3, 1000, 900, 80, 10), 0);
    EXPECT_TRUE(capture.contains("Library [3] -- Total physical space freed [209715200]."));
    EXPECT_TRUE(capture.contains("Library [3] -- Total logical  space freed [7]."));
    EXPECT_EQ(catalog.text("SELECT group_concat(archFileId || ':' || copyId || ':' || quadrelId) FROM"
                           " (SELECT * FROM archMagAFToBeAged ORDER BY archFileId, copyId, quadrelId)"),
              "68:5:2,69:5:3,69:6:2,72:5:2");
    EXPECT_EQ(catalog.text("SELECT group_concat(id || ':' || quadrelId) FROM (SELECT * FROM archChunk"
                           " ORDER BY id, quadrelId)"),
              "902:2,903:2,904:1,904:3,905:2");
    EXPECT_EQ(catalog.text("SELECT group_concat(archCopyId || ':' || quadrelId) FROM (SELECT * FROM archChunkMapping"
                           " WHERE archFileId = 69 ORDER BY archCopyId, quadrelId)"),
              "5:3,6:2");
}

TEST_F(DelayedPruneTest, ChecksWhetherALibraryHasFilesWaiting) {
    sql("INSERT INTO archMagAFToBeAged (archFileId, copyId, quadrelId, libraryId) VALUES (70, 5, 2, 3), (71, 6, 2, 3)");
    for (const auto& [library, waiting] : {std::pair{3, true}, std::pair{9, false}}) {
        bool flag = !waiting;
        EXPECT_EQ(manager.checkMagLibraryPrune(library, flag), 0);
        EXPECT_EQ(flag, waiting) << library;
    }
    zk::log::Capture capture;
    zk::db::faults::injectNext(Point::Fetch, 2005);
    bool flag = true;
    EXPECT_EQ(manager.checkMagLibraryPrune(3, flag), -1);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(capture.contains("Failed with error [2005]: "));
}

int failingAgeBody(ProcCall& call) {
    call.yield({4LL, 9LL});
    return 0;
}
int rowlessAgeBody(ProcCall&) { return 0; }

TEST_F(DelayedPruneTest, AgesDataSetMembersOnce) {
    zk::log::Capture capture;
    EXPECT_EQ(manager.ageDataSetMembers(7), 0);
    {
        ProcedureStandIn standIn("archAgeDataSetMembers", &failingAgeBody);
        EXPECT_EQ(manager.ageDataSetMembers(7), 2);
        EXPECT_TRUE(capture.contains(", ErrorCode [4]"));
    }
    {
        ProcedureStandIn standIn("archAgeDataSetMembers", &rowlessAgeBody);
        EXPECT_EQ(manager.ageDataSetMembers(7), 2);
    }
    zk::db::faults::injectNext(Point::Call, 2005, "archAgeDataSetMembers");
    EXPECT_EQ(manager.ageDataSetMembers(7), 2);
}

// The members are the job copies recorded for aging: those of the chosen copy
// (0: every copy) get the aged bit and the aging time and leave the list; the
// procedure counts the members it processed (job 9's row is gone, it counts).
// Job 2 on copy 6 and job 1 on copy 5 of deployment 3 were not recorded.
TEST_F(DelayedPruneTest, AgesTheJobCopiesRecordedForAging) {
    const auto processed = [](int selector) {
        ArchAgeDataSetMembers proc(nullptr);
        proc.setValues(selector);
        EXPECT_EQ(getOneRow(proc, false, -1, 0), 0) << selector;
        EXPECT_EQ(proc.getDataPtr()->retVal, 0) << selector;
        return proc.getDataPtr()->nProcessed;
    };
    zk::seams::setWallClock([] { return int64_t{1700000000}; });
    sql("INSERT INTO JMJobDataStats (jobId, archGrpCopyId, dataType, quadrelId, status, disabled) VALUES "
        "(1, 5, 1, 2, 100, 2), (2, 5, 1, 2, 100, 0), (2, 5, 2, 2, 100, 0), (3, 6, 1, 2, 100, 0), (4, 5, 1, 2, 100, 0),"
        " (2, 6, 1, 2, 100, 0), (1, 5, 1, 3, 100, 0)");
    sql("INSERT INTO archJobCopyToBeAged (jobId, copyId, dataType, quadrelId, appId) VALUES "
        "(1, 5, 1, 2, 7), (2, 5, 1, 2, 7), (3, 6, 1, 2, 8), (9, 5, 1, 2, 7)");
    EXPECT_EQ(processed(5), 3);
    zk::seams::resetAll();
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || ':' || archGrpCopyId || ':' || dataType || ':' || quadrelId ||"
                           " '=' || disabled || ':' || agedTime) FROM (SELECT * FROM JMJobDataStats"
                           " ORDER BY jobId, archGrpCopyId, dataType, quadrelId)"),
              "1:5:1:2=258:1700000000,1:5:1:3=0:0,2:5:1:2=256:1700000000,2:5:2:2=0:0,2:6:1:2=0:0,3:6:1:2=0:0,"
              "4:5:1:2=0:0");  // job 2's data type 2 was not recorded
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId) FROM archJobCopyToBeAged"), "3");
    EXPECT_EQ(processed(0), 1);
    EXPECT_EQ(catalog.scalar("SELECT disabled FROM JMJobDataStats WHERE jobId = 3"), 256);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archJobCopyToBeAged"), 0);
}

}  // namespace
