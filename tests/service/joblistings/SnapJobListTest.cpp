// The archive files of a snapshot job with the media agent that reads its
// index, served through post: the procedures' answers scripted for the roads
// of the media-agent choice, and the catalogue's own answers on the fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/ArchBaseError.h"
#include "platform/clients/MangleHostName.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/mm/ErrorTrans.h"
#include "platform/settings/ZKGlobalParam.h"
#include "tests/service/joblistings/JobListingsKit.h"

namespace {

using namespace joblistingstest;
using zk::db::DBRowValues;
using zk::db::ProcCall;

constexpr uint64_t kForSnapJob = 0x0D000137;
constexpr int kStrict = 1;

struct SnapListing {
    int32_t first = 0, second = 0, third = 0;
    std::string hostName = "<null>";
    uint32_t count = 99;
    std::vector<JobEntry> entries;
    uint32_t status = 99, zero = 99;
};

SnapListing readSnapListing(const ZKA_GetArchFileInfoForSnapJob_Resp_t& r) {
    return {r.firstValue, r.secondValue,    r.thirdValue, r.mediaAgentHostName ? r.mediaAgentHostName : "<null>",
            r.count,      jobEntries(r.entries, r.count), r.status, r.zero};
}

// What the scripted procedures answer and what they were asked.
struct Script {
    std::vector<DBRowValues> snapRows;
    DBRowValues cacheRow{0LL, 0LL, std::string()};
    long long volumeCode = 0, volumeClient = 901;
    std::string volumeAgent = "ma1";
    int cacheCalls = 0, volumeCalls = 0;
    long long indexType = -1, volumeAsked = -1, destinationAsked = -1;
};
Script script;

DBRowValues statusRow(long long error, long long first, long long second, long long volume, long long third) {
    return {std::string(), 0LL, error, first, second, volume, 0LL, third};
}
DBRowValues fileRow(long long id, const char* name, long long fileType) {
    return {std::string(name), id, 10LL, 500LL, fileType, 1000LL + id, 2LL, 4LL};
}

int snapBody(ProcCall& call) {
    for (const DBRowValues& row : script.snapRows) call.yield(row);
    return 0;
}
int cacheBody(ProcCall& call) {
    ++script.cacheCalls;
    script.indexType = call.intInput(2);
    call.yield(script.cacheRow);
    return 0;
}
int volumeBody(ProcCall& call) {
    ++script.volumeCalls;
    script.volumeAsked = call.intInput(0);
    script.destinationAsked = call.intInput(2);
    DBRowValues row(19, 0LL);
    for (size_t text : {1, 5, 12, 13, 14}) row[text] = std::string();
    row[0] = script.volumeCode;
    row[1] = script.volumeAgent;
    row[2] = script.volumeClient;
    call.yield(row);
    return 0;
}

class SnapJobList : public JobListingsTest {
protected:
    void TearDown() override {
        restore();
        zk::settings::erase("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload");
    }

    void scriptProcedures() {
        script = Script{};
        originals = {zk::db::replaceProcedure("ArchGetBCDVolumeForSnapJob", &snapBody),
                     zk::db::replaceProcedure("MMGetMAWithIndexCache", &cacheBody),
                     zk::db::replaceProcedure("MMS2GetMAAndDPForVolume", &volumeBody)};
    }
    void restore() {
        if (originals.empty()) return;
        zk::db::replaceProcedure("ArchGetBCDVolumeForSnapJob", originals[0]);
        zk::db::replaceProcedure("MMGetMAWithIndexCache", originals[1]);
        zk::db::replaceProcedure("MMS2GetMAAndDPForVolume", originals[2]);
        originals.clear();
    }

    SnapListing list(int destination, int copyPrecedence = 0, int flags = 0, int job = 7) {
        net.clearReplies();
        return ask<ZKA_GetArchFileInfoForSnapJob_Resp_t>(
            kForSnapJob, ZKA_GetArchFileInfoForSnapJob_Req_t{4242, destination, 2, job, copyPrecedence, flags},
            &readSnapListing);
    }

    std::vector<zk::db::ProcBody> originals;
};

const uint32_t kEventOf1 = static_cast<uint32_t>(ArchBaseError::getEventID(1));
const uint32_t kEventOf2 = static_cast<uint32_t>(ArchBaseError::getEventID(2));

TEST_F(SnapJobList, TheMediaAgentOfTheIndexCacheOrElseOfTheVolume) {
    const std::string mangled = MangleHostName("ma1.net", "ma1", 0, 0);
    const struct {
        const char* what;
        const char* useIndexCache;  // the setting, null when absent
        long long secondValue;
        DBRowValues cacheRow;
        long long volumeCode;
        int destination, flags;
        uint32_t status;
        std::string hostName;
        int cacheCalls, volumeCalls;
        long long indexType;
    } cases[] = {
        {"the index cache's agent", nullptr, 0, {0LL, 901LL, std::string("maCache")}, 0, 900, 0, 0, "maCache", 1, 0, 2},
        {"second value above 0 asks for index type 6", nullptr, 3, {0LL, 901LL, std::string("maCache")}, 0, 900, 0, 0,
         "maCache", 1, 0, 6},
        {"no usable index cache falls back to the volume", nullptr, 0, {4LL, 0LL, std::string()}, 0, 900, 0, 0, "ma1",
         1, 1, 2},
        {"an index cache answer with client 0 falls back", "1", 0, {0LL, 0LL, std::string("none")}, 0, 900, 0, 0,
         "ma1", 1, 1, 2},
        {"setting 0 asks the volume only", "0", 0, {0LL, 901LL, std::string("maCache")}, 0, 900, 0, 0, "ma1", 0, 1, -1},
        {"a destination at release 15 gets the network host name", "0", 0, {}, 0, 903, 0, 0, "ma1.net", 0, 1, -1},
        {"the strict flag names the mangled host name", "0", 0, {}, 0, 900, kStrict, 0, mangled, 0, 1, -1},
        {"a volume error without the strict flag is tolerated", "0", 0, {}, 7, 900, 0, 0, "ma1", 0, 1, -1},
        {"a volume error with the strict flag ends the request", "0", 0, {}, 7, 900, kStrict,
         static_cast<uint32_t>(ErrorTrans::getEvEventErrorCodeID(7)), "", 0, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptProcedures();
        script.snapRows = {statusRow(0, 101, c.secondValue, 77, 1), fileRow(11, "s11", 1), fileRow(12, "s12", 2)};
        if (!c.cacheRow.empty()) script.cacheRow = c.cacheRow;
        script.volumeCode = c.volumeCode;
        zk::settings::erase("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload");
        if (c.useIndexCache) zk::settings::set("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", c.useIndexCache);
        const SnapListing got = list(c.destination, 0, c.flags);
        restore();
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.hostName, c.hostName);
        EXPECT_EQ(got.count, c.status == 0 ? 2u : 0u);
        EXPECT_EQ(script.cacheCalls, c.cacheCalls);
        EXPECT_EQ(script.volumeCalls, c.volumeCalls);
        EXPECT_EQ(script.indexType, c.indexType);
        if (c.volumeCalls) {
            EXPECT_EQ(script.volumeAsked, 77);
            EXPECT_EQ(script.destinationAsked, c.destination);
        }
    }
    EXPECT_TRUE(capture.contains("MMS2GetMAAndDPForVolume returned error[7, Media management error [7]]"));
}

TEST_F(SnapJobList, TheStatusRowDecidesWhetherAMediaAgentIsSought) {
    const struct {
        const char* what;
        std::vector<DBRowValues> rows;
        uint32_t status;
        uint32_t count;
        int cacheCalls;
    } cases[] = {
        {"an error in the status row ends the request", {statusRow(5, 1, 1, 77, 1), fileRow(11, "s11", 1)}, kEventOf2,
         0, 0},
        {"volume 0: the archive files without a media agent", {statusRow(0, 101, 0, 0, 1), fileRow(11, "s11", 1)}, 0,
         1, 0},
        {"not even a status row", {}, kEventOf1, 0, 0},
        {"a volume but no archive file", {statusRow(0, 101, 0, 77, 1)}, kEventOf1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scriptProcedures();
        script.snapRows = c.rows;
        script.cacheRow = {0LL, 901LL, std::string("maCache")};
        const SnapListing got = list(900);
        restore();
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(script.cacheCalls, c.cacheCalls);
        EXPECT_EQ(script.volumeCalls, 0);
        EXPECT_EQ(got.hostName, c.cacheCalls ? "maCache" : "");
    }
    EXPECT_TRUE(capture.contains("Failed to get a usable copy and volume for job [7] quadrelId [2] copyPrecedence [0] "
                                 "includeAgedData [0] with error [5]"));
    EXPECT_TRUE(capture.contains("No qualified archive file found for QDID [2] jobId [7]."));
}

TEST_F(SnapJobList, TheJobsArchiveFilesOnItsCopyWithTheIndexCacheOfItsMediaAgent) {
    // Job 7's index (file 2, type 2) was written through drive pool 5 of media agent 901.
    // Copy 103 (number 3) holds only an invalid copy of file 1.
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (103, 10, 3, 'Third');"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
        " (1, 2, 103, 0, 100, 5)");
    SnapListing got = list(900);
    EXPECT_EQ(got.status, 0u);
    EXPECT_EQ(got.zero, 0u);
    EXPECT_EQ(got.first, 101);  // the copy
    EXPECT_EQ(got.second, 0);   // no index of type 6
    EXPECT_EQ(got.third, 1);    // the copy's number
    EXPECT_EQ(got.hostName, "ma1");
    EXPECT_EQ(archFileIds(got.entries), (std::vector<uint64_t>{1, 2, 3}));
    const JobEntry& first = got.entries.at(0);
    EXPECT_EQ(first.quadrelId, 2u);
    EXPECT_EQ(first.jobId, 7u);
    EXPECT_EQ(first.name, "f1");
    EXPECT_EQ(first.archGroupId, 10u);
    EXPECT_EQ(first.appId, 500u);
    EXPECT_EQ(first.createTime, 1000u);
    EXPECT_EQ(first.versionMark, 0);
    EXPECT_EQ(first.chunkCloseTime, 0u);
    EXPECT_EQ(got.entries.at(1).flags, 64u);
    EXPECT_TRUE(capture.contains("Fetched Index Cache Media Agent [901/ma1] used by backup job [7] quadrelId [2] for "
                                 "indexType [2]"));

    // Without the index cache the volume of the first chunk (7) leads to the same agent.
    zk::settings::set("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", "0");
    got = list(903);
    EXPECT_EQ(got.status, 0u);
    EXPECT_EQ(got.hostName, "ma1.net");

    // Copy 2 holds only file 3 and no chunk: no volume, no media agent.
    got = list(900, 2);
    EXPECT_EQ(got.first, 102);
    EXPECT_EQ(got.hostName, "");
    EXPECT_EQ(archFileIds(got.entries), (std::vector<uint64_t>{1, 2, 3}));

    // No copy of that number holds a valid copy of the job's files.
    got = list(900, 3);
    EXPECT_EQ(got.status, kEventOf2);
    EXPECT_EQ(got.count, 0u);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchGetBCDVolumeForSnapJob");
    got = list(900);
    EXPECT_EQ(got.status, kEventOf2);
    EXPECT_EQ(got.count, 0u);
    EXPECT_TRUE(capture.contains("Failed to get the volume for determining MA for job [7] quadrelId [2] "
                                 "copyPrecedence [0] includeAgedData [0]"));

    // Neither media agent can be read: the request ends with no entries.
    for (const char* useIndexCache : {"1", "0"}) {
        zk::settings::set("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", useIndexCache);
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011,
                                   *useIndexCache == '1' ? "MMGetMAWithIndexCache" : "MMS2GetMAAndDPForVolume");
        got = list(900);
        EXPECT_EQ(got.status, kEventOf2) << useIndexCache;
        EXPECT_EQ(got.count, 0u) << useIndexCache;
    }
    EXPECT_TRUE(capture.contains("Failed to execute MMGetMAWithIndexCache  - for jobId [7] quadrelId [2] indexType [2]. "
                                 "Error[2011/"));
    EXPECT_TRUE(capture.contains("Failed to execute MMS2GetMAAndDPForVolume  - for volume [7] and destination client "
                                 "[900]"));

    // The diagnostic switch names the media agent and each archive file.
    diagnostics("1");
    EXPECT_EQ(list(900, 0, 0).status, 0u);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Found [3] archive files for quadrelid [2] jobId [7] flags [0]. Got MediaAgentHostName "
                                 "[ma1]"));
    EXPECT_TRUE(capture.contains("archFileId [2] archGroupId [10] createTime [3000], filetype [2]"));
}

// Each case puts on copy 101 (number 1) a row that one condition alone keeps
// out of the copy read for job 7; copy 102 (number 2) holds the job's file 3.
TEST_F(SnapJobList, TheCopyReadHoldsAValidCopyOfAValidFileOfTheJobInItsDeployment) {
    const std::string offCopy1 =
        "UPDATE archFileCopy SET isValid = 0 WHERE archCopyId = 101 AND archFileId IN (1, 2, 3);";
    const std::string aged = "UPDATE archFileCopy SET flags = 256 WHERE archCopyId = 101 AND archFileId IN (1, 2, 3)";
    const struct {
        const char* what;
        std::string change;
        int precedence, includeAged;
        int copy;  // 0: none, the request fails
    } cases[] = {
        {"another job's file only", offCopy1, 0, 0, 102},
        {"another deployment's file of the same id",
         offCopy1 + "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1, 3, 101, 1)", 0, 0,
         102},
        {"the job's file in another deployment",
         offCopy1 + "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid)"
                    " VALUES (21, 'x', 3, 10, 500, 1, 1000, 7, 1);"
                    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (21, 3, 101, 1)",
         0, 0, 102},
        {"the job's invalid file",
         offCopy1 + "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (4, 2, 101, 1)", 0, 0,
         102},
        {"aged copies", aged, 0, 0, 102},
        {"aged copies, aged data included", aged, 0, 1, 101},
        {"no valid copy of number 1 asked for", offCopy1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sql(c.change);
        ZKGlobalParam::set("ShowAgedDataOption", c.includeAged);
        const SnapListing got = list(900, c.precedence);
        EXPECT_EQ(got.status, c.copy ? 0u : kEventOf2);
        EXPECT_EQ(got.first, c.copy);
        sql("DELETE FROM archFileCopy WHERE archFileId IN (4, 21) OR quadrelId = 3; DELETE FROM archFile WHERE id = 21;"
            "UPDATE archFileCopy SET isValid = 1, flags = 0 WHERE archCopyId = 101 AND archFileId IN (1, 2, 3)");
    }
}

TEST_F(SnapJobList, TheNewestUsableIndexOfTheTypeOrElseTheFirstChunksVolumeNamesTheMediaAgent) {
    // File 12, job 7's newest usable index of type 2, was written through drive
    // pool 6 of client 903 ('dest15'). Each later file is left out by one
    // thing: 13 is of type 5, 14 invalid, 15 has only an invalid copy, 16 is of
    // deployment 3 (all through drive pool 8 of client 900), and 17 went
    // through drive pool 9 of no client (deployment 3's file 17 through drive
    // pool 8). Chunk 53, the job's last, lies on volume 11, reached through
    // drive pool 6 as well.
    sql("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, ClientId) VALUES (6, 'dp6', 903), (8, 'dp8', 900),"
        " (9, 'dp9', 0);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid, contentIndexTime) VALUES (12, 'f12', 2, 10, 64, 500, 2, 5000, 7, 1, 1, 0),"
        " (13, 'f13', 2, 10, 0, 500, 5, 6000, 7, 1, 1, 0), (14, 'f14', 2, 10, 64, 500, 2, 6000, 7, 1, 0, 0),"
        " (15, 'f15', 2, 10, 64, 500, 2, 6000, 7, 1, 1, 0), (16, 'f16', 3, 10, 64, 500, 2, 6000, 7, 1, 1, 0),"
        " (17, 'f17', 2, 10, 64, 500, 2, 6000, 7, 1, 1, 0);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
        " (12, 2, 101, 1, 10, 6), (13, 2, 101, 1, 10, 8), (14, 2, 101, 1, 10, 8), (15, 2, 101, 0, 10, 8),"
        " (16, 3, 101, 1, 10, 8), (17, 2, 101, 1, 10, 9), (17, 3, 101, 1, 10, 8);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, writeTime) VALUES (53, 2, 11, 1400);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
        " jobId) VALUES (53, 12, 2, 101, 4, 2, 7)");
    SnapListing got = list(900);
    EXPECT_EQ(got.status, 0u);
    EXPECT_EQ(got.hostName, "dest15");
    EXPECT_EQ(archFileIds(got.entries), (std::vector<uint64_t>{1, 2, 3, 12, 13, 15, 17}));
    EXPECT_TRUE(capture.contains("Fetched Index Cache Media Agent [903/dest15] used by backup job [7] quadrelId [2]"));

    // Without the index cache: the volume of chunk 50, the job's first.
    zk::settings::set("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", "0");
    got = list(900);
    EXPECT_EQ(got.status, 0u);
    EXPECT_EQ(got.hostName, "ma1");
}

TEST_F(SnapJobList, TheFirstChunkIsTheJobsInItsDeploymentAndAPoolOfClientOneHasAMediaAgent) {
    // Chunks 48 and 49, ahead of chunk 50, lie on volume 13, which no media
    // agent reaches: chunk 48's mapping is job 7's of deployment 3, and chunk
    // 49's names chunk 49 of deployment 2, while only deployment 3's exists.
    sql("INSERT INTO archChunk (id, quadrelId, volumeId, writeTime) VALUES (48, 2, 13, 900), (49, 3, 13, 900);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
        " jobId) VALUES (48, 1, 3, 101, 1, 2, 7), (49, 1, 2, 101, 1, 2, 7)");
    zk::settings::set("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", "0");
    SnapListing got = list(903);
    EXPECT_EQ(got.status, 0u);
    EXPECT_EQ(got.hostName, "ma1.net");

    // Client 1 has media agents too: drive pool 10, through which the index
    // (file 2) was written, and then drive pool 5, which reaches volume 7.
    sql("INSERT OR REPLACE INTO APP_Client (id, name, net_hostname, releaseId) VALUES (1, 'one', 'one.net', 16);"
        "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, ClientId) VALUES (10, 'dp10', 1);"
        "UPDATE archFileCopy SET drivePoolId = 10 WHERE archFileId = 2");
    zk::settings::erase("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload");
    got = list(900);
    EXPECT_EQ(got.hostName, "one");
    sql("UPDATE MMDrivePool SET ClientId = 1 WHERE DrivePoolId = 5");
    zk::settings::set("RuderAdurare", "nUseIndexCacheMAForSnapIndexDownload", "0");
    got = list(903);
    EXPECT_EQ(got.hostName, "one.net");
}

TEST_F(SnapJobList, NoMediaAgentReachesAVolumeWhoseChunksWentThroughADrivePoolOfNoClient) {
    // Job 8's only chunk, 60, lies on volume 12; it holds file 9, whose copy
    // went through drive pool 9 of no client. Each other road to drive pool 5
    // of client 901 is closed by one thing: chunk 60's piece of file 1 belongs
    // to the chunk of deployment 3, and file 9's copies through drive pool 5
    // are of deployment 3 or on copy 102. Other volumes' chunks reach client 901.
    sql("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, ClientId) VALUES (9, 'dp9', 0);"
        "UPDATE archFileCopy SET drivePoolId = 9 WHERE archFileId = 9;"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
        " (9, 3, 101, 1, 10, 5), (9, 2, 102, 0, 10, 5);"
        "INSERT INTO archChunk (id, quadrelId, volumeId, writeTime) VALUES (60, 2, 12, 1500);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId,"
        " jobId) VALUES (60, 9, 2, 101, 1, 2, 8), (60, 1, 2, 101, 4, 3, 0)");
    SnapListing got = list(900, 0, kStrict, 8);
    EXPECT_EQ(got.status, static_cast<uint32_t>(ErrorTrans::getEvEventErrorCodeID(1)));
    EXPECT_EQ(got.count, 0u);
    EXPECT_TRUE(capture.contains("MMS2GetMAAndDPForVolume returned error[1,"));
}

}  // namespace
