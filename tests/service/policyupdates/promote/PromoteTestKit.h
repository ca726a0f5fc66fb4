/*
 * Drives ArchiveManagerHX::setPrimaryCopy against a seeded catalogue and lets a test judge the
 * outcome. SetUp fixes the clock and inserts the rows; a test may then change them with sql, keeps
 * state() as a snapshot, builds a request with args() and runs it with promote(). The shared ret
 * and capture then hold the returned values, events and log lines, and a second state() shows
 * whether anything was written.
 */
#pragma once
// Policy 10 "Gold" (five streams) whose primary copy 11 feeds copy 12; user 5
// "ann" may demote and promote there, user 6 "bob" only promote; subclients
// 500 and 501 use the policy, 500 still on its own data paths. A fixed clock
// and the events and log lines of the service object.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ApplicationId.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "service/policyupdates/PrimaryCopyRecords.h"
#include "tests/support/TestCatalog.h"

namespace promotetest {

class PromoteTest : public zk::test::CatalogTest {
protected:
    static constexpr long long kNow = 1800000000;

    void SetUp() override {
        zk::seams::setWallClock([] { return kNow; });
        // 786432 is 0x40000 | 0x80000 while copy 12 has only 0x40000, so a swap that hands on
        // 0x80000 shows in dedupeFlags. Copy 13 stands out by type and isActive, 14 by isSnapCopy,
        // 15 by isActive alone. Job 100 has status 100 on both copies, so it holds no promotion
        // up.
        sql(R"(
            INSERT INTO archGroup (id, name, maxStreams, defaultCopy) VALUES (10, 'Gold', 5, 11);
            INSERT INTO archGroupCopy (id, archGroupId, name, copy, isActive, type, flags, maxMultiplex, maxStreamNum,
                                       dedupeFlags, sourceCopyId, isSnapCopy) VALUES
                (11, 10, 'Primary', 1, 1, 1, 33570816, 0, 0, 786432, 0, 0),
                (12, 10, 'Second', 2, 1, 1, 6, 0, 3, 262144, 0, 0),
                (13, 10, 'Selective', 3, 0, 2, 0, 0, 0, 0, 0, 0),
                (14, 10, 'Snap', 4, 1, 1, 0, 0, 0, 0, 0, 1),
                (15, 10, 'Idle', 5, 0, 1, 0, 0, 0, 0, 0, 0);
            INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (11, 30, 2), (12, 30, 2);
            INSERT INTO UMUsers (id, name, login) VALUES (5, 'ann', 'ann'), (6, 'bob', 'bob');
            INSERT INTO UMEntityPermission (userId, permissionId, entityType, entityId) VALUES
                (5, 31, 17, 10), (5, 30, 17, 10), (6, 30, 17, 10);
            INSERT INTO APP_Application (id, clientId, appTypeId, backupSet, dataArchGrpID, logArchGrpID) VALUES
                (500, 1, 33, 7, 10, 0), (501, 1, 29, 8, 0, 10), (502, 1, 33, 9, 20, 0);
            INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES
                (500, 'Full Failover to SP dataPaths', '1', 0), (501, 'Full Failover to SP dataPaths', '0', 0);
            INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, appId) VALUES
                (100, 2, 10, 11, 1, 100, 500), (100, 2, 10, 12, 1, 100, 500);
        )");
    }
    // The clock and the ApplicationId hooks live outside the fixture; left in place, a failure
    // queued by one test could reach the next.
    void TearDown() override {
        zk::seams::resetAll();
        ApplicationId::clearTestHooks();
    }

    std::string text(const std::string& query) { return catalog.text(query); }
    long long copyColumn(int copyId, const std::string& column) {
        return number("SELECT " + column + " FROM archGroupCopy WHERE id = " + std::to_string(copyId));
    }

    // Everything a promotion may change, as one text.
    std::string state() {
        // The policies must stay the first part: a test cuts at the first '|' to swap in "10:13".
        // A column that can be NULL would drop its whole row from group_concat. archStream and
        // APP_BackupTime enter by row count alone, so a change within their rows does not show.
        return text("SELECT group_concat(id || ':' || defaultCopy) FROM archGroup") + "|" +
               text(
                   "SELECT group_concat(id || ':' || copy || ':' || flags || ':' || maxStreamNum || ':' || sourceCopyId"
                   " || ':' || dedupeFlags || ':' || startTime || ':' || endTime) FROM archGroupCopy") +
               "|" + text("SELECT group_concat(jobId || ':' || archGrpCopyId || ':' || disabled) FROM JMJobDataStats") +
               "|" +
               text(
                   "SELECT group_concat(componentNameId || ':' || attrVal || ':' || modified) FROM APP_SubClientProp") +
               "|" + std::to_string(number("SELECT COUNT(*) FROM archStream")) + "|" +
               std::to_string(number("SELECT COUNT(*) FROM APP_BackupTime"));
    }

    // The transaction, the user and allowUncopiedJobs stay as the struct sets them up; a test that
    // needs them fills them in afterwards.
    static SetPrimaryCopyArgs_t args(unsigned long long oldCopy, unsigned long long newCopy) {
        SetPrimaryCopyArgs_t a;
        a.archGroupId = 10;
        a.oldCopyId = oldCopy;
        a.newCopyId = newCopy;
        return a;
    }
    int promote(SetPrimaryCopyArgs_t a) { return hx.setPrimaryCopy(&a, &ret); }

    // The arguments of the last event with that id, joined by '/'; "none" when not raised.
    std::string eventArgs(int id) {
        // Each match overwrites the previous one, so the last event wins. An event without
        // arguments gives "", which is distinct from "none".
        std::string out = "none";
        for (const auto& event : capture.events()) {
            if (event.messageId != id) continue;
            out.clear();
            for (size_t i = 0; i < event.args.size(); ++i) out += (i == 0 ? "" : "/") + event.args[i].bytes;
        }
        return out;
    }

    // Declared before hx, so it is constructed first and destroyed last and spans the service
    // object's whole life.
    zk::log::Capture capture;
    ArchiveManagerHX hx{nullptr};
    SetPrimaryCopyRet_t ret;
};

}  // namespace promotetest
