#pragma once
// A media agent "ma1" (client 3) with disk library 5 "Lib A", its drive pool 7
// (type 10001) and spare group 4, the standard calendar; an NDMP drive pool 8 whose data path runs
// through NDMP host client 6; no ER policy yet. The creation functions are
// called without a transaction unless a test says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "platform/log/LogCapture.h"
#include "service/policycreation/StoragePolicyExports.h"
#include "tests/service/policycreation/copies/CopiesTestKit.h"

namespace entrytest {

constexpr int kDisk = 10001;
constexpr int kTape = 50;

class EntryTest : public copiestest::CopiesTest {
protected:
    void SetUp() override {
        CopiesTest::SetUp();
        sql("INSERT INTO APP_Client (id, name) VALUES (3, 'ma1'), (6, 'ndmp1')");
        sql("INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (5, 'Lib A')");
        sql("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 5)");
        sql("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId, ClientId, DrivePoolType) VALUES (7, 1, 3, 10001)");
        sql("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId, ClientId, DrivePoolType, NDMPHostId) "
            "VALUES (8, 1, 3, 3, 6)");
        sql("INSERT INTO MMSpareGroup (SpareGroupId) VALUES (4)");
        // The standard calendar of the copies' retention periods.
        sql("INSERT INTO APP_CustomCalendar (id, calType, beginYear, beginMonth, beginDate) VALUES (1, 1, 1970, 1, 1)");
    }

    void setting(const std::string& name, int value) {
        sql("INSERT INTO MMConfigs (name, value) VALUES ('" + name + "', " + std::to_string(value) + ")");
    }
    void noERWork() { setting("MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY", 0); }

    struct Call {
        int flags = 0;
        bool drOnly = false;
        int mediaType = kDisk;
        int recordingFormat = kDisk;
        int drivePoolId = 7;
        const char* mediaAgent = "ma1";
        const char* baseName = "Lib";
        bool configureDedup = false;
        DBtran* tran = nullptr;
        uint64_t libraryId = 5;
    };
    static int create(const Call& c) {
        return zkaCreateStoragePolicy(c.libraryId, c.baseName, 4, c.tran, 0, c.drivePoolId, c.mediaType,
                                      c.recordingFormat, c.mediaAgent, "/ddb", nullptr, nullptr, c.flags,
                                      c.configureDedup, c.drOnly);
    }

    long long policyId(const std::string& name) {
        return number("SELECT id FROM archGroup WHERE name = '" + name + "'");
    }
    long long copyOf(long long archGroupId, const std::string& name) {
        return number("SELECT id FROM archGroupCopy WHERE archGroupId = " + std::to_string(archGroupId) +
                      " AND name = '" + name + "'");
    }
    long long defaultCopy(long long archGroupId) {
        return number("SELECT defaultCopy FROM archGroup WHERE id = " + std::to_string(archGroupId));
    }
    // The copy's data path through disk drive pool 7 on "ma1" with spare group 4.
    long long diskDataPaths(long long copyId) {
        return dataPaths(copyId, "DrivePoolId = 7 AND HostClientId = 3 AND SpareGroupId = 4 AND Flag = 1 AND "
                                 "IsHardwareCompressed = 0");
    }
    long long dataPaths(long long copyId, const std::string& where = "1 = 1") {
        return count("MMDataPath WHERE CopyId = " + std::to_string(copyId) + " AND " + where);
    }
    long long rule(long long copyId, const std::string& column) {
        return number("SELECT " + column + " FROM archAgingRule WHERE copyId = " + std::to_string(copyId));
    }
    // The copy's extended rules as "days:kind" in kind order, joined by blanks.
    std::string extendedRules(long long copyId) {
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT retentionDays || ':' || retentionRule AS r "
                            "FROM archAgingRuleExtended WHERE copyId = " + std::to_string(copyId) +
                            " ORDER BY retentionRule)");
    }

    // An ER policy (20 unless given) "DR" of the disaster-recovery subclient,
    // with primary copy 21 writing through disk drive pool 7.
    void erPolicyWithDiskCopy(int policyId = 20) {
        const std::string id = std::to_string(policyId);
        sql("INSERT INTO archGroup (id, name, type, defaultCopy) VALUES (" + id + ", 'DR', 2, 21)");
        sql("INSERT INTO archGroupCopy (id, archGroupId, name, isActive) VALUES (21, " + id + ", 'Primary', 1)");
        sql("INSERT INTO MMDataPath (CopyId, DrivePoolId, HostClientId, Flag, SpareGroupId) VALUES (21, 7, 3, 1, 4)");
        sql("INSERT INTO APP_Application (clientId, appTypeId, dataArchGrpID) VALUES (3, 1000, " + id + ")");
    }

    zk::log::Capture log;
};

}  // namespace entrytest
