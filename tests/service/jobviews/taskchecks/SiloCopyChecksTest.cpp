// The checks before a silo backup: the silo app of a copy and whether chunks
// of the copy wait for silo, with their store and the media agent of the first
// waiting volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "tests/service/siloarchiving/SiloFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using silotest::kOtherSiloCopy;
using silotest::kSiloCopy;
using zk::db::DBValue;

// The silo app's answer when a test stands it in (no row when empty).
zk::db::DBRowValues g_siloApp;
int siloAppStandIn(zk::db::ProcCall& call) {
    if (!g_siloApp.empty()) call.yield(g_siloApp);
    return 0;
}

// Silo copy 201 has the silo app 300 of media agent ma2 (911); its first
// waiting chunk lies on volume 1 (store 1, mount path 1), which media agent
// ma1 (910) reaches through the data path of drive pool 1.
class SiloCopyChecks : public silotest::SiloFixture {
protected:
    void SetUp() override {
        SiloFixture::SetUp();
        sql("INSERT INTO APP_Application (id, clientId) VALUES (300, 911);"
            "UPDATE archGroupCopy SET siloAppId = 300 WHERE id = 201;"
            "UPDATE archGroupCopy SET siloAppId = 301 WHERE id = 202;"
            "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (1, 1);"
            "UPDATE MMVolume SET MediaGroupId = 1 WHERE VolumeId = 1");
        g_siloApp.clear();
    }
    void TearDown() override { zk::db::faults::clearAll(); }

    // "result needBackup mediaAgent maClient store", with "-" for an output not asked for.
    std::string check(uint64_t copyId, bool askAll = true) {
        bool needBackup = true;
        int mediaAgent = -1, maClient = -1, store = -1;
        const int rc = askAll ? hx.needToBackupSilo(static_cast<int>(copyId), needBackup, &mediaAgent, &maClient, &store)
                              : hx.needToBackupSilo(static_cast<int>(copyId), needBackup, nullptr, nullptr, nullptr);
        const auto out = [&](int v) { return askAll ? std::to_string(v) : std::string("-"); };
        return std::to_string(rc) + " " + (needBackup ? "yes " : "no ") + out(mediaAgent) + " " + out(maClient) + " " +
               out(store);
    }

    ArchiveManagerHX hx{nullptr};
};

TEST_F(SiloCopyChecks, NeedToBackupSiloFindsTheFirstWaitingChunkAndItsMediaAgent) {
    EXPECT_EQ(check(kSiloCopy), "0 yes 910 911 1");
    EXPECT_EQ(check(kSiloCopy, false), "0 yes - - -");
    EXPECT_EQ(check(kOtherSiloCopy), "0 no 0 0 0") << "its only volume is archived";
    EXPECT_EQ(check(kOtherSiloCopy, false), "0 no - - -");
    sql("UPDATE archGroupCopy SET siloAppId = 301 WHERE id = 201");
    EXPECT_EQ(check(kSiloCopy), "0 yes 910 0 1") << "a silo app that is gone has no media agent";
}

// Mount path 6 holds spare volumes: the silo app's media agent is asked for its
// drive pool, rather than which media agent reaches the volume.
TEST_F(SiloCopyChecks, FirstWaitingChunkOnMountPathSixUsesTheSpareVolumeLookUp) {
    sql("UPDATE MMMountPath SET MountPathId = MountPathId + 5;"
        "UPDATE MMMediaLocation SET MountPathId = MountPathId + 5");
    EXPECT_EQ(check(kSiloCopy), "0 yes 911 911 1");
    // The state of the silo app's own media agent decides, not that of another.
    const struct {
        const char* change;
        const char* error;
    } states[] = {
        {"UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 911", "Error returned [383, "},
        {"DELETE FROM MMHost WHERE ClientId = 911", "Error returned [383, "},
        {"UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911", "Error returned [346, "},
        {"UPDATE MMHost SET MMHostSoftState = 3 WHERE ClientId = 911", nullptr},
        {"UPDATE MMHost SET OfflineReason = 4 WHERE ClientId = 911", "Error returned [357, "},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.change);
        capture.clear();
        sql(std::string("DELETE FROM MMHost WHERE ClientId = 911; INSERT INTO MMHost (ClientId) VALUES (911); ") +
            state.change);
        EXPECT_EQ(check(kSiloCopy), state.error ? "1 yes 0 911 1" : "0 yes 911 911 1");
        if (state.error) {
            EXPECT_TRUE(capture.contains(state.error));
        }
    }
    sql("DELETE FROM MMHost WHERE ClientId = 911; INSERT INTO MMHost (ClientId) VALUES (911);"
        "DELETE FROM MMVolume WHERE VolumeId <> 1");
    EXPECT_EQ(check(kSiloCopy), "0 yes 911 911 1") << "its volume is the only one";
    sql("DELETE FROM MMDrivePool WHERE DrivePoolId <> 2");
    EXPECT_EQ(check(kSiloCopy), "0 yes 911 911 1") << "its drive pool is the only one";
    sql("DELETE FROM MMDataPath WHERE HostClientId = 911");
    EXPECT_EQ(check(kSiloCopy), "1 yes 0 911 1") << "a media agent without a drive pool";
    EXPECT_TRUE(capture.contains("Error returned [322, Media management error [322]]"));
}

TEST_F(SiloCopyChecks, FailedVolumeLookUpAnswersOneAndKeepsWhatWasFound) {
    sql("UPDATE MMVolume SET MediaGroupId = 0 WHERE VolumeId = 1");
    EXPECT_EQ(check(kSiloCopy), "1 yes 0 911 1");
    EXPECT_TRUE(capture.contains("Error returned [322, Media management error [322]]"));
    sql("UPDATE MMVolume SET MediaGroupId = 1 WHERE VolumeId = 1; UPDATE MMHost SET OfflineReason = 4");
    EXPECT_EQ(check(kSiloCopy), "1 yes 0 911 1");
    EXPECT_TRUE(capture.contains("Error returned [357, Media management error [357]]"));
    // A media agent that cannot be read at all: the catalogue's own code.
    sql("UPDATE MMHost SET OfflineReason = 0; ALTER TABLE MMMasterPool RENAME TO MMMasterPoolAside");
    EXPECT_EQ(check(kSiloCopy), "1 yes 0 911 1");
    EXPECT_TRUE(capture.contains("Error returned [2001, "));
}

// The silo app's status is not consulted: its media agent is used as it comes.
TEST_F(SiloCopyChecks, SiloAppWithoutRowOrWithStatus) {
    zk::test::ProcedureStandIn standIn("archCopySiloApp", &siloAppStandIn);
    EXPECT_EQ(check(kSiloCopy), "100 yes 0 0 1");
    EXPECT_TRUE(capture.contains("needToBackupSilo: "));
    g_siloApp = {DBValue(5LL), DBValue(300LL), DBValue(911LL)};
    EXPECT_EQ(check(kSiloCopy), "0 yes 910 911 1");
}

// The chunk query asks for the copy's waiting chunks alone (mode 1), of any
// host client.
TEST_F(SiloCopyChecks, TheChunkQueryAsksForTheWaitingChunksOfAnyHost) {
    zk::test::ProcedureStandIn recording("archGetSiloChunksByCopy", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    EXPECT_EQ(check(kSiloCopy, false), "0 no - - -");
    EXPECT_EQ(zk::test::g_recordedInputs,
              (std::vector<zk::db::DBRowValues>{{static_cast<long long>(kSiloCopy), 0LL, 1LL}}));
    zk::test::g_recordedInputs.clear();
}

TEST_F(SiloCopyChecks, FailedChunkQueryAnswersOne) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGetSiloChunksByCopy");
    EXPECT_EQ(check(kSiloCopy), "1 no 0 0 0");
    EXPECT_TRUE(capture.contains("needToBackupSilo: "));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archCopySiloApp");
    EXPECT_EQ(check(kSiloCopy), "2011 yes 0 0 1");
}

// The catalogue's placeholder application 0 is no silo app of a copy that has none.
TEST_F(SiloCopyChecks, SiloAppOfACopy) {
    sql("INSERT INTO APP_Application (id, clientId) VALUES (0, 912), (1, 913);"
        "UPDATE archGroupCopy SET siloAppId = 1 WHERE id = 102");
    const struct Case {
        int copyId;
        int result;
        int siloApp;
        int maClient;
        const char* log;
    } cases[] = {
        {201, 0, 300, 911, ""},
        {102, 0, 1, 913, ""},
        {202, 1, 0, 0, "getSiloAppForSICopy: Archive manager error [1]"},  // its silo app is gone
        {101, 1, 0, 0, "getSiloAppForSICopy: Archive manager error [1]"},  // it has none
        {999, 100, 0, 0, "getSiloAppForSICopy: "},
    };
    for (const Case& c : cases) {
        capture.clear();
        int siloApp = -1, maClient = -1;
        EXPECT_EQ(hx.getSiloAppForSICopy(c.copyId, siloApp, maClient), c.result) << c.copyId;
        EXPECT_EQ(siloApp, c.siloApp) << c.copyId;
        EXPECT_EQ(maClient, c.maClient) << c.copyId;
        if (*c.log) {
            EXPECT_TRUE(capture.contains(c.log)) << c.copyId;
        }
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archCopySiloApp");
    int siloApp = -1, maClient = -1;
    EXPECT_EQ(hx.getSiloAppForSICopy(201, siloApp, maClient), 2011);
    EXPECT_EQ(siloApp + maClient, 0);
}

}  // namespace
