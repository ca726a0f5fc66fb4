/*
 * Gives the policy tests a common fixture: it sets two settings, enciphers a media password, fills
 * the catalogue with linked rows, and offers a log capture, an hx to call and a fetch fault to
 * inject. A derived fixture calls this SetUp first and then adds rows that refer to the ids seeded
 * here. Tests compare results with these literal values, so changing a row can break expectations
 * in several test files.
 */
#pragma once
// A small catalogue of storage policies for the policy and copy look-ups:
//  - policy 10 "SP-Main": primary copy 101 (disk, media agent 900), secondary
//    copy 102 (inline, inactive, media agent 901, source 101) and snapshot
//    copy 103 (its default snapshot copy); stream randomization on; media
//    password "s3cret" stored enciphered;
//  - policy 20 "SP-Global": a global dedup policy whose default copy 201 uses
//    dedup store 7;
//  - policy 30 "SP-Dependent": its copy 301 depends on the global policy 20;
//  - subclient 500 of client 900 on policy 10 (data) and 30 (log).
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace policytest {

// Id and severity must match on the same event; an event with the right id but another severity
// does not count, and an empty capture gives false.
inline bool hasEvent(const zk::log::Capture& capture, int messageId) {
    for (const auto& event : capture.events())
        if (event.messageId == messageId && event.severity == "Critical") return true;
    return false;
}

class PolicyTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        // Set before the password is enciphered below, so that the key file named is one in this
        // catalogue's own folder.
        zk::settings::set("Security", "PASSWORD_KEY_FILE", catalog.folder() + "/password.key");
        std::string stored;
        // A failure here ends SetUp before any row is inserted, and GoogleTest then skips the test
        // body.
        ASSERT_EQ(ZKPassword::encrypt("s3cret", stored), ZKPassword::kOk);
        // Rows link by id from copy to data path, drive pool, master pool and library: copy 102
        // has path 2, pool 51, master pool 61 and library 71 'cloudlib', while the other copies
        // reach library 70 through pool 50. Client 901 names operating system 32, but only 31 has
        // a row.
        sql("INSERT INTO archGroup (id, name, description, defaultCopy, defaultSnapCopy, maxStreams, type, flags,"
            " SIBlockSizeKB, AuxCopyAlertGB, AuxCopyAlertDays, TimeZoneType, TimeZone, mediaPassword) VALUES"
            " (10, 'SP-Main', 'main policy', 101, 103, 4, 1, 4, 128, 5, 6, 1, 'UTC', '" +
            stored +
            "'),"
            " (20, 'SP-Global', NULL, 201, 0, 1, 1, 256, 0, 0, 0, 0, '', ''),"
            " (30, 'SP-Dependent', NULL, 301, 0, 1, 1, 0, 0, 0, 0, 0, '', '');"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, description, flags, dedupeFlags, maxMultiplex,"
            " isActive, type, isSnapCopy, sourceCopyId, waitForIfOffline, waitForIfBusy, NWWriteSpeed, delayedDays)"
            " VALUES (101, 10, 1, 'Primary', 'first copy', 0, 262144, 2, 1, 1, 0, 0, 30, 60, 7, 0),"
            " (102, 10, 2, 'Secondary', NULL, 1024, 0, 1, 0, 2, 0, 101, 0, 0, 0, 3),"
            " (103, 10, 3, 'Snap', NULL, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0),"
            " (201, 20, 1, 'GlobalPrimary', NULL, 0, 262144, 1, 1, 1, 0, 0, 0, 0, 0, 0),"
            " (301, 30, 1, 'DependentPrimary', NULL, 0, 134479872, 1, 1, 1, 0, 0, 0, 0, 0, 0);"
            "INSERT INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId) VALUES"
            " (900, 'ma1', 'ma1.example', 15, 31), (901, 'ma2', 'ma2.example', 11, 32);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID,"
            " logArchGrpID) VALUES (500, 900, 33, 1, 1, 'default', 10, 30);"
            "INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (60, 'pool60', 70), (61, "
            "'pool61', 71);"
            "INSERT INTO MMLibrary (LibraryId, AliasName, LibraryTypeId) VALUES (70, 'disklib', 3), (71, 'cloudlib', "
            "8);"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId) VALUES"
            " (50, 'dp50', 10001, 60), (51, 'dp51', 10001, 61);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, IsHardwareCompressed,"
            " UseHardwareEncryption) VALUES (1, 101, 50, 900, 1, 1, 0), (2, 102, 51, 901, 1, 0, 1),"
            " (3, 103, 50, 900, 1, 0, 0), (4, 201, 50, 900, 1, 0, 0), (5, 301, 50, 900, 1, 0, 0);"
            "INSERT INTO simOperatingSystem (id) VALUES (31);");
    }

    // Call it right before the call under test, since it is the next fetch that fails. Some
    // look-ups hand the code 2011 back, while others, such as getProperties, turn it into 2.
    static void injectFetchFault(int code = 2011) { zk::db::faults::injectNext(zk::db::faults::Point::Fetch, code); }

    // Declared before hx, so it is built first and destroyed last, and outlives hx.
    zk::log::Capture capture;
    // Built with the fixture, before SetUp runs, so the settings and rows above do not exist yet
    // when it is constructed.
    ArchiveManagerHX hx{nullptr};
};

}  // namespace policytest
