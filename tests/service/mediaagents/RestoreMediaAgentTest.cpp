/*
 * Checks which media agent, drive pool, library and media group getRestoreMediaAgent answers for
 * restoring an archive file, and with which status when none can serve. The fixture seeds one
 * subclient's files, copies and chunks; each test changes rows by SQL, builds a request with
 * restore(), makes the call and compares the status, the answer, the ids written back into the
 * request and the captured log lines and events. The destination client's name steers the route:
 * in these tests dest11 gets a key check, dest12 goes by the volume and dest15 by the snapshot.
 * Rows, captured output and settings carry over between calls within a test, so table-driven tests
 * reset their rows before each case.
 */
#include <string>

#include "platform/settings/ZKGlobalParam.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::hasEvent;
using matest::MediaAgentTest;

// Differs from backup job 40 of the seeded files, so an event matched on this id was raised for
// the restore and not for the backup. One expected log line spells the number out as job [55] and
// must change with it.
constexpr long long kRestoreJob = 55;

// Archive file 600 of subclient 500 (backup job 40): its copy on the primary
// copy 101 is no longer valid, the one on copy 102 is; each has a first chunk
// (volume 300 on 101, volume 301 on 102). Archive file 601 has a valid copy on
// 102 without any chunk. Chunks 7000 and 7001 exist on deployment 3 too, on
// each other's volumes: only the mapping's deployment names the right one.
class RestoreTest : public MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        // A leftover value of 0 makes an otherwise good restore end with 0x50000007, as the
        // refusal test shows, so each test starts without the setting.
        zk::settings::erase("EventManager", "bAllowRestoreFromUnmigratedData");
        // A look-up of chunk 7001 by its id alone could land on volume 300 through the deployment
        // 3 row. The answer would then be media agent 910 instead of 911, which is how the tests
        // would notice.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, isValid)"
            " VALUES (600, 'af600', 2, 10, 0, 500, 1, 1000, 40, 1), (601, 'af601', 2, 10, 0, 500, 1, 1000, 40, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, encKeyType) VALUES"
            " (600, 2, 101, 0, 0), (600, 2, 102, 1, 0), (601, 2, 102, 1, 0);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (7000, 2, 300), (7001, 2, 301), (7000, 3, 301),"
            " (7001, 3, 300);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (7000, 600, 2, 101, 1, 2), (7001, 600, 2, 102, 1, 2);");
    }

    // Copy 0 leaves the choice of copy to the call, and precedence 0 asks for no particular one.
    // The call writes the copy and file it settled on back into the arguments, so a reused request
    // names them on the next call; build a fresh one where the choice itself is under test.
    GetRestoreMediaAgentArgs_t restore(const char* dest, uint64_t copyId = 0, uint64_t precedence = 0) {
        GetRestoreMediaAgentArgs_t args;
        args.archFileId = 600;
        args.quadrelId = 2;
        args.archCopyId = copyId;
        args.copyPrecedence = precedence;
        args.jobId = kRestoreJob;
        args.destClientName = dest;
        return args;
    }

    // As a fixture member it is built anew for each test, before SetUp runs, and lives until the
    // test has been torn down.
    zk::test::PrivateRunFolder runFolder;
};

// No copy is named here. Copy 101 is ruled out because the file is not valid there, which leaves
// 102; chunk 7001 of that copy lies on volume 301, whose media group 81 leads to drive pool 51 and
// media agent 911.
TEST_F(RestoreTest, ReadsFromTheReadableCopyThroughTheMediaAgentOfItsFirstVolume) {
    auto args = restore("dest12");
    GetMediaGroupInfoRet_t ret;
    ASSERT_EQ(hx.getRestoreMediaAgent(&args, &ret), 0);
    EXPECT_EQ(args.archCopyId, 102u);
    EXPECT_EQ(ret.mediaAgentId, 911u);
    // The route through the volume answers the short name ma2; the snapshot and block-level routes
    // answer a name such as ma2.net for the same host.
    EXPECT_EQ(ret.mediaAgentName, "ma2");
    EXPECT_EQ(ret.drivePoolId, 51u);
    EXPECT_EQ(ret.drivePoolType, 10001u);
    EXPECT_EQ(ret.libraryId, 71u);
    EXPECT_EQ(ret.mediaGroupId, 81u);
    EXPECT_EQ(ret.hostAttribute, 6u);
    EXPECT_TRUE(capture.contains("The first volume id needed for archive file[600] is 301"));
}

TEST_F(RestoreTest, ACopyPrecedenceWithoutAReadableCopyGives56) {
    for (uint64_t precedence : {1u, 3u, 9u}) {
        auto args = restore("dest12", 0, precedence);
        GetMediaGroupInfoRet_t ret;
        EXPECT_EQ(hx.getRestoreMediaAgent(&args, &ret), 56) << precedence;
        // The request must come back without a copy id, so a caller cannot mistake a failed search
        // for a choice.
        EXPECT_EQ(args.archCopyId, 0u) << precedence;
    }
    // Naming copy 101 outright skips the validity test that rules it out above: the file's copy
    // there is still marked invalid, yet the call answers 0 with the media agent of volume 300.
    auto primary = restore("dest12", 101);
    GetMediaGroupInfoRet_t fromPrimary;
    ASSERT_EQ(hx.getRestoreMediaAgent(&primary, &fromPrimary), 0);
    EXPECT_EQ(fromPrimary.mediaAgentId, 910u);
}

TEST_F(RestoreTest, OlderDestinationsCannotRestoreCopiesWithNewerKeys) {
    // The request below names no copy, so the key that counts is the one on copy 102, which the
    // call chooses itself. Key type 2 is refused for dest11 with 73, while dest12 accepts it and
    // key type 1 passes for both kinds of destination tested with it.
    sql("UPDATE archFileCopy SET encKeyType = 2 WHERE archCopyId = 102");
    auto args = restore("dest11");
    GetMediaGroupInfoRet_t ret;
    EXPECT_EQ(hx.getRestoreMediaAgent(&args, &ret), 73);
    EXPECT_TRUE(hasEvent(capture, 73, kRestoreJob));
    EXPECT_TRUE(capture.contains("is encrypted with keyType[2]"));

    auto same = restore("dest12");
    GetMediaGroupInfoRet_t release12;
    EXPECT_EQ(hx.getRestoreMediaAgent(&same, &release12), 0);

    sql("UPDATE archFileCopy SET encKeyType = 1 WHERE archCopyId = 102");
    auto keyType1 = restore("dest11");
    GetMediaGroupInfoRet_t older;
    EXPECT_EQ(hx.getRestoreMediaAgent(&keyType1, &older), 0);
}

TEST_F(RestoreTest, SnapshotArchiveFilesGoToTheSnapshotMediaAgentOrAProxy) {
    // Flag value 2 is what marks the file as a snapshot; the case that sets the value to 1 falls
    // back to the volume's media agent.
    sql("UPDATE archFile SET flags = 2 WHERE id = 600;"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (912, 'isVSAProxy', '1')");
    // No proxies ahead of 912: the property off, another property, a replaced value, no host name; 930 after it.
    sql("INSERT INTO APP_Client (id, name, net_hostname) VALUES (901, 'p1', 'p1.example.com'),"
        " (902, 'p2', 'p2.example.com'), (903, 'p3', 'p3.example.com'), (904, 'p4', ''),"
        " (930, 'p30', 'p30.example.com');"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES (901, 'isVSAProxy', '0', 0),"
        " (902, 'isVSAProxyOld', '1', 0), (903, 'isVSAProxy', '1', 5), (904, 'isVSAProxy', '1', 0),"
        " (930, 'isVSAProxy', '1', 0)");
    // Both routes can answer media agent 911, so drivePoolId tells them apart: 51 comes from the
    // volume's route, while the snapshot route leaves it 0. A nonzero readFault makes the snapshot
    // look-up fail with that code, and event 0 means that events are not checked.
    struct Case {
        const char* what;
        const char* setup;
        const char* dest;
        int status;
        uint64_t mediaAgentId;
        int event;
        uint64_t drivePoolId = 0;
        int readFault = 0;
    };
    // Without engine 48 the copy's snapshot media agent serves, and its state picks the failure:
    // 383 switched off, 357 offline, 436 no host record. With engine 48 a Unix destination needs a
    // proxy, so removing the proxy properties gives 436 although 911 is up.
    const Case cases[] = {
        {"the copy's snapshot media agent", "", "dest15", 0, 911, 0},
        {"a failed read of the snapshot media agent", "", "dest15", 2, 0, 0x50000012, 0, 2011},
        {"another flag is no snapshot: the volume's media agent", "UPDATE archFile SET flags = 1 WHERE id = 600",
         "dest15", 0, 911, 0, 51},
        {"a release-12 destination takes the volume's media agent", "", "dest12", 0, 911, 0, 51},
        {"switched off", "UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 911", "dest15", 383, 0, 0x3E0000AC},
        {"offline", "UPDATE MMHost SET OfflineReason = 3 WHERE ClientId = 911", "dest15", 357, 0, 0x3E000079},
        {"none to use", "DELETE FROM MMHost WHERE ClientId = 911", "dest15", 436, 0, 0x3E00045D},
        {"engine 48 to a Unix destination takes the job manager's proxy",
         "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Snap Engine', '48')",
         "dest15", 0, 912, 0},
        {"engine 48 to a Windows destination without proxy settings",
         "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Snap Engine', '48')",
         "client1", 0, 911, 0},
        {"engine 48 without any proxy",
         "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Snap Engine', '48');"
         "DELETE FROM APP_ClientProp",
         "dest15", 436, 0, 0x3E00045D},
    };
    for (const Case& c : cases) {
        // Undoes what earlier cases did, including the host row that "none to use" deletes. The
        // decoy clients' properties are not put back: the last case empties that table, so a case
        // added after it would run with 912 as its one proxy.
        sql("UPDATE MMHost SET MMHostEnabled = 1, OfflineReason = 0; DELETE FROM APP_SubClientProp;"
            "UPDATE archFile SET flags = 2 WHERE id = 600;"
            "INSERT OR IGNORE INTO MMHost (ClientId, Attribute) VALUES (911, 6);"
            "INSERT OR IGNORE INTO APP_ClientProp (id, componentNameId, attrName, attrVal) VALUES (1, 912, "
            "'isVSAProxy', '1')");
        if (*c.setup) sql(c.setup);
        // Armed after the reset and the setup, directly before the call under test, and tied to
        // the named look-up so that no other database call uses it up.
        if (c.readFault)
            zk::db::faults::injectNext(zk::db::faults::Point::Call, c.readFault, "archRestoreMediaAgentForSnap");
        // Two cases expect event 0x3E00045D. Without clearing, the later one would pass on the
        // event left by the earlier one.
        capture.clear();
        auto args = restore(c.dest, 102);
        GetMediaGroupInfoRet_t ret;
        EXPECT_EQ(hx.getRestoreMediaAgent(&args, &ret), c.status) << c.what;
        EXPECT_EQ(ret.mediaAgentId, c.mediaAgentId) << c.what;
        EXPECT_EQ(ret.drivePoolId, c.drivePoolId) << c.what;
        if (c.event) {
            EXPECT_TRUE(hasEvent(capture, c.event, kRestoreJob)) << c.what;
        }
    }
}

TEST_F(RestoreTest, NamedProxyServesApplicationRestoresOfEngine48) {
    // client1 is the Windows destination that gets 911 when engine 48 is set and no proxy setting
    // exists, so an answer of 912 below can be put down to the setting.
    sql("UPDATE archFile SET flags = 2 WHERE id = 600;"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Snap Engine', '48')");
    ASSERT_EQ(ZKGlobalParam::set("sProxyForApplicationRestore", std::string("ma3")), 0);
    auto args = restore("client1", 102);
    GetMediaGroupInfoRet_t ret;
    EXPECT_EQ(hx.getRestoreMediaAgent(&args, &ret), 0);
    // Set back before the next part: with the name still in force, 912 would be answered there
    // whether or not the switch works.
    ZKGlobalParam::set("sProxyForApplicationRestore", std::string(""));
    EXPECT_EQ(ret.mediaAgentId, 912u);
    EXPECT_EQ(ret.mediaAgentName, "ma3.net");
    EXPECT_EQ(ret.hostAttribute, 7u);

    // The deployment's switch alone sends the Windows destination through the
    // job manager's proxy 912 too; without its host record no attribute goes out.
    sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (912, 'isVSAProxy', '1');"
        "DELETE FROM MMHost WHERE ClientId = 912");
    ASSERT_EQ(ZKGlobalParam::set("useProxyForApplicationRestore", std::string("1")), 0);
    GetMediaGroupInfoRet_t bySwitch;
    EXPECT_EQ(hx.getRestoreMediaAgent(&args, &bySwitch), 0);
    ZKGlobalParam::set("useProxyForApplicationRestore", std::string("0"));
    EXPECT_EQ(bySwitch.mediaAgentId, 912u);
    EXPECT_EQ(bySwitch.hostAttribute, 0u);
    EXPECT_TRUE(capture.contains("Failed to get mediaAgent info for MAId[912]"));

    // A switch of another value than 1 is off: no proxy.
    ASSERT_EQ(ZKGlobalParam::set("useProxyForApplicationRestore", std::string("2")), 0);
    // Client 912 still has its proxy property from the step above, so the value of the switch is
    // what keeps it from being chosen.
    GetMediaGroupInfoRet_t switchOff;
    EXPECT_EQ(hx.getRestoreMediaAgent(&args, &switchOff), 0);
    ZKGlobalParam::set("useProxyForApplicationRestore", std::string("0"));
    EXPECT_NE(switchOff.mediaAgentId, 912u);
}

TEST_F(RestoreTest, WhenTheVolumesMediaAgentCannotServe) {
    struct Case {
        const char* what;
        const char* setup;
        int status;
        uint64_t mediaAgentId;
    };
    // A powered-off host is the one failure here that still names its media agent, with 346. A
    // switched-off host gives a plain 2 on this route, whereas the snapshot route answers 383 for
    // the same state; offline is 357 on both.
    const Case cases[] = {
        {"powered off: a power-on was submitted", "UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911", 346,
         911},
        {"offline", "UPDATE MMHost SET OfflineReason = 1 WHERE ClientId = 911", 357, 0},
        {"a volume no media agent reaches", "UPDATE MMVolume SET MediaGroupId = 99 WHERE VolumeId = 301", 29, 0},
        {"switched off", "UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 911", 2, 0},
    };
    for (const Case& c : cases) {
        // The cases share one database, so host states and the volume's media group return to
        // their seeded values first; otherwise the offline mark of one case would decide the next.
        sql("UPDATE MMHost SET MMHostEnabled = 1, OfflineReason = 0, MMHostSoftState = 0;"
            "UPDATE MMVolume SET MediaGroupId = 81 WHERE VolumeId = 301");
        sql(c.setup);
        auto args = restore("dest12", 102);
        GetMediaGroupInfoRet_t ret;
        EXPECT_EQ(hx.getRestoreMediaAgent(&args, &ret), c.status) << c.what;
        EXPECT_EQ(ret.mediaAgentId, c.mediaAgentId) << c.what;
        // The media group belongs to the volume and is filled in before a media agent is settled
        // on, so it is present even when the call fails.
        EXPECT_NE(ret.mediaGroupId, 0u) << c.what;
    }
    EXPECT_TRUE(
        capture.contains("Failed to get Media Agent Info for volume ID[301] Destination client Id = [921] job [55]"));
    // The capture is not cleared between cases, so this covers all of them: failures on the
    // volume's route are logged but raise no event, unlike those of the snapshot route.
    EXPECT_TRUE(capture.events().empty());
}

// Volume 301 moves to media group 82 of drive pool 53 (master pool 61, library
// 71), whose controller and data paths each case gives. The pool's controller
// comes first, then the hosts of its default data paths and then of the
// others, each in id order; the first usable one reads the volume, and when
// none is usable the first one's state answers. Client 1 is a media agent too.
TEST_F(RestoreTest, TheVolumeIsReadThroughTheFirstUsableMediaAgentOfItsDrivePool) {
    // Client 1 needs both a client row and a host row to count as a media agent. The new pool
    // starts with controller 0, that is none, and each case adds its own.
    sql("INSERT INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId, zkdPort, evmgrcPort) VALUES"
        " (1, 'cs', 'cs.net', 15, 31, 8400, 8401);"
        "INSERT INTO MMHost (ClientId, Attribute) VALUES (1, 4);"
        "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId, ClientId) VALUES"
        " (53, 'dp53', 10001, 61, 0);"
        "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (82, 53);"
        "UPDATE MMVolume SET MediaGroupId = 82 WHERE VolumeId = 301");
    struct Case {
        const char* what;
        const char* setup;
        int status;
        uint64_t mediaAgentId;
        uint64_t libraryId;
    };
    // In the second case controller 911 is off and data path 20 (host 910) has the lower id, but
    // path 21 has Flag 1 and so its host 912 wins. In the third, 346 is the controller's state;
    // the offline host 910 would have given 357. In the sixth, path 20 has host 0 and is passed
    // over, so the 357 comes from 911. The library follows from master pool 61, hence 0 without
    // one.
    const Case cases[] = {
        {"the controller before the data paths' hosts",
         "UPDATE MMDrivePool SET ClientId = 911 WHERE DrivePoolId = 53;"
         "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES"
         " (20, 102, 53, 910, 1), (21, 102, 53, 912, 0)",
         0, 911, 71},
        {"a switched-off controller: the default data path's host before one of a lower id",
         "UPDATE MMDrivePool SET ClientId = 911 WHERE DrivePoolId = 53;"
         "UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 911;"
         "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES"
         " (20, 102, 53, 910, 0), (21, 102, 53, 912, 1)",
         0, 912, 71},
        {"none usable: the powered-off controller before an offline host",
         "UPDATE MMDrivePool SET ClientId = 911 WHERE DrivePoolId = 53;"
         "UPDATE MMHost SET MMHostSoftState = 2 WHERE ClientId = 911; UPDATE MMHost SET OfflineReason = 1 WHERE"
         " ClientId = 910;"
         "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (20, 102, 53, 910, 1)",
         346, 911, 0},
        {"client 1 controls the pool", "UPDATE MMDrivePool SET ClientId = 1 WHERE DrivePoolId = 53", 0, 1, 71},
        {"client 1 hosts the data path",
         "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (20, 102, 53, 1, 1)",
         0, 1, 71},
        {"a data path without a host names no media agent",
         "UPDATE MMHost SET OfflineReason = 1 WHERE ClientId = 911;"
         "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES"
         " (20, 102, 53, 0, 1), (21, 102, 53, 911, 1)",
         357, 0, 0},
        {"a drive pool without a master pool has no library",
         "UPDATE MMDrivePool SET ClientId = 911, MasterPoolId = 0 WHERE DrivePoolId = 53", 0, 911, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the controller and data paths away from pool 53 again, so a case that sets no
        // controller really starts with the data paths. Data paths of other pools stay as seeded.
        sql("UPDATE MMHost SET MMHostEnabled = 1, OfflineReason = 0, MMHostSoftState = 0;"
            "UPDATE MMDrivePool SET ClientId = 0, MasterPoolId = 61 WHERE DrivePoolId = 53;"
            "DELETE FROM MMDataPath WHERE DrivePoolId = 53");
        sql(c.setup);
        auto args = restore("dest12", 102);
        GetMediaGroupInfoRet_t ret;
        EXPECT_EQ(hx.getRestoreMediaAgent(&args, &ret), c.status);
        EXPECT_EQ(ret.mediaAgentId, c.mediaAgentId);
        EXPECT_EQ(ret.libraryId, c.libraryId);
    }
}

TEST_F(RestoreTest, RefusalsAndFailuresBeforeTheMediaManagerIsAsked) {
    auto noChunk = restore("dest12", 102);
    // File 601 is valid on copy 102, so the copy passes and the search stops at the missing chunk,
    // with 30 and an event.
    noChunk.archFileId = 601;
    GetMediaGroupInfoRet_t ret;
    EXPECT_EQ(hx.getRestoreMediaAgent(&noChunk, &ret), 30);
    EXPECT_TRUE(hasEvent(capture, 0x5000002E, kRestoreJob));

    // An older destination checks the key of the copy: a copy that does not hold the file fails.
    auto noCopy = restore("dest11", 103);
    EXPECT_EQ(hx.getRestoreMediaAgent(&noCopy, &ret), 2);
    EXPECT_TRUE(capture.contains("archFileId[600] quadrelId[2] archCopyId[103] was not found"));

    auto unknownDest = restore("nobody", 102);
    EXPECT_EQ(hx.getRestoreMediaAgent(&unknownDest, &ret), 2);
    EXPECT_TRUE(capture.contains("Error retrieving client Id for client:nobody "));

    // This hits the very next fetch, whichever statement makes it. Nothing that reads the database
    // may come between here and the call; restore() merely fills in a struct.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    auto chunkError = restore("dest12", 102);
    EXPECT_EQ(hx.getRestoreMediaAgent(&chunkError, &ret), 2);
    EXPECT_TRUE(hasEvent(capture, 0x50000012, kRestoreJob));

    zk::settings::set("EventManager", "bAllowRestoreFromUnmigratedData", "0");
    auto unmigrated = restore("dest12", 102);
    GetMediaGroupInfoRet_t refused;
    // The status returned is the event's own number. The refusal comes once the volume's media
    // group is known, so 81 is filled in, but no media agent is handed out.
    EXPECT_EQ(hx.getRestoreMediaAgent(&unmigrated, &refused), 0x50000007);
    EXPECT_EQ(refused.mediaGroupId, 81u);
    EXPECT_EQ(refused.mediaAgentId, 0u);
    EXPECT_TRUE(hasEvent(capture, 0x50000007, kRestoreJob));
    zk::settings::erase("EventManager", "bAllowRestoreFromUnmigratedData");

    // An archive file id too wide for its column names no file on any release's way, never file 600.
    const struct {
        const char* dest;
        int status;
        const char* line;
    } wide[] = {
        {"dest11", 2, "archFileId[4294967896] quadrelId[2] archCopyId[102] was not found"},
        {"dest12", 30, "No chunk for archFileId[4294967896] quadrelId[2] archCopyId[102]"},
        {"dest15", 2, "archFileId[4294967896] quadrelId[2] was not found"},
    };
    // Each destination stops at a different look-up: dest11 at the copy row that holds the key,
    // dest12 at the chunk search, which gives 30 instead of 2, and dest15 at the archive file row.
    for (const auto& c : wide) {
        auto args = restore(c.dest, 102);
        // 600 + 4294967296 = 4294967896, whose low 32 bits are 600 again. An id cut down to 32
        // bits would therefore find the seeded file and the call would succeed.
        args.archFileId += uint64_t{1} << 32;
        capture.clear();
        GetMediaGroupInfoRet_t none;
        EXPECT_EQ(hx.getRestoreMediaAgent(&args, &none), c.status) << c.dest;
        EXPECT_TRUE(capture.contains(c.line)) << c.dest;
        EXPECT_EQ(none.mediaAgentId, 0u) << c.dest;
    }
}

// Without an archive file the subclient's newest one (of the asked type, valid
// or not) is restored; a subclient without one fails with the look-up's 2.
TEST_F(RestoreTest, NewestArchiveFileOfTheSubclientWhenNoneIsGiven) {
    // By time the order is 602 (2000), 603 (1500), 600 and 601 (1000), 590 (900). Asking for type
    // 1 drops 602, so 603 is next although its archFile row is invalid. It maps to chunk 7001 and
    // thus to media agent 911.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, isValid) VALUES"
        " (590, 'older', 2, 10, 500, 1, 900, 1), (602, 'newest-other-type', 2, 10, 500, 3, 2000, 1),"
        " (603, 'newest-invalid', 2, 10, 500, 1, 1500, 0);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (603, 2, 102, 1);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (7001, 603, 2, 102, 1, 2);");
    auto args = restore("dest12", 102);
    args.archFileId = 0;
    args.appId = 500;
    args.fileType = 1;
    GetMediaGroupInfoRet_t ret;
    ASSERT_EQ(hx.getRestoreMediaAgent(&args, &ret), 0);
    EXPECT_EQ(args.archFileId, 603u);
    EXPECT_EQ(ret.mediaAgentId, 911u);

    auto none = restore("dest12", 102);
    none.archFileId = 0;
    none.appId = 501;
    GetMediaGroupInfoRet_t missing;
    EXPECT_EQ(hx.getRestoreMediaAgent(&none, &missing), 2);
    // 2147483647 is the largest signed 32-bit value, so a request that gives no time sets no
    // practical upper limit on the file's age.
    EXPECT_TRUE(capture.contains("Error retrieving archFile for appId [501] beforeTime [2147483647]"));
    EXPECT_TRUE(capture.contains("Failed to fetch the latest AF for appId[501] Err[2]"));

    // A newest archive file of id 0 names none.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, isValid) VALUES"
        " (0, 'id0', 2, 10, 502, 1, 900, 1)");
    auto idZero = restore("dest12", 102);
    idZero.archFileId = 0;
    idZero.appId = 502;
    GetMediaGroupInfoRet_t noFile;
    // The look-up itself succeeds here, so the status is 1 and not the 2 of a failed one: a found
    // id of 0 still reads as no file.
    EXPECT_EQ(hx.getRestoreMediaAgent(&idZero, &noFile), 1);
    EXPECT_TRUE(capture.contains("No archFile info found for appId[502]"));
}

TEST_F(RestoreTest, BlockLevelLiveRestoreTakesTheCatalogueMediaAgent) {
    auto args = restore("dest12", 102);
    GetMediaGroupInfoRet_t ret;
    // The third argument of 1 sends a dest12 request, which otherwise goes by the volume, to the
    // snapshot media agent. No volume is consulted, so drive pool and media group stay 0.
    ASSERT_EQ(hx.getRestoreMediaAgent(&args, &ret, 1), 0);
    EXPECT_EQ(ret.mediaAgentId, 911u);
    EXPECT_EQ(ret.mediaAgentName, "ma2.net");
    EXPECT_EQ(ret.drivePoolId, 0u);
    EXPECT_EQ(ret.mediaGroupId, 0u);

    GetMediaGroupInfoRet_t invalid;
    // Mode 2 fails with an event when the file exists. With the missing file 699 below the status
    // is also 2, but no event is raised, so the call has ended earlier, at the file.
    EXPECT_EQ(hx.getRestoreMediaAgent(&args, &invalid, 2), 2);
    EXPECT_TRUE(hasEvent(capture, 0x50000012, kRestoreJob));

    capture.clear();
    args.archFileId = 699;
    EXPECT_EQ(hx.getRestoreMediaAgent(&args, &invalid, 2), 2);
    EXPECT_TRUE(capture.events().empty());

    // A job or copy too wide for its column names none: the snapshot media
    // agent is not chosen for the job or copy of the id's low half.
    const uint64_t tooWide = uint64_t{1} << 32;
    // One id is widened at a time, so each is shown to be refused by itself. The low half of 55 +
    // 4294967296 is job 55 again, and that of the copy is 102, both of which would otherwise be
    // answered with 911.
    for (const auto& [job, copy] : {std::pair<uint64_t, uint64_t>{kRestoreJob + tooWide, 102},
                                    std::pair<uint64_t, uint64_t>{kRestoreJob, tooWide + 102}}) {
        auto wide = restore("dest12", 102);
        wide.jobId = job;
        wide.archCopyId = copy;
        capture.clear();
        GetMediaGroupInfoRet_t none;
        EXPECT_EQ(hx.getRestoreMediaAgent(&wide, &none, 1), 2) << job << " " << copy;
        EXPECT_EQ(none.mediaAgentId, 0u);
        EXPECT_TRUE(capture.contains("Error retrieving MediaAgent for snap. appId [")) << job << " " << copy;
        EXPECT_TRUE(capture.contains("an id does not fit its column")) << job << " " << copy;
    }
    // Nor is an archive file too wide for its column file 600.
    auto wideFile = restore("dest12", 102);
    // The file id fails differently from the job and copy: the search for the archive file finds
    // nothing, and the log says so instead of reporting an id that does not fit.
    wideFile.archFileId += tooWide;
    GetMediaGroupInfoRet_t noFile;
    EXPECT_EQ(hx.getRestoreMediaAgent(&wideFile, &noFile, 1), 2);
    EXPECT_EQ(noFile.mediaAgentId, 0u);
    EXPECT_TRUE(capture.contains("archFileId [4294967896] quadrelId [2] was not found"));
}

}  // namespace
