// Moving a subclient directly: its refusals, the log policy that goes with
// the new data policy, the steps whose failures are only logged, and the
// audit-trail entry with names that hold quotes and markup.
#include <functional>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/service/policyupdates/reassociate/ReassociateFixture.h"

namespace reassociate {
namespace {

using SubclientDirectMove = ReassociateTest;

int moveDirectly(ArchiveManagerHX& hx, int kind = 0, DBtran* tran = nullptr) {
    return hx.reassociateStoragePolicyForSubClient(20, 2, 500, kind, tran);
}

bool raised(const zk::log::Capture& capture, const char* severity, int messageId) {
    for (const auto& event : capture.events())
        if (event.severity == severity && event.messageId == messageId) return true;
    return false;
}

TEST_F(SubclientDirectMove, RefusalsLeaveTheSubclientWhereItWas) {
    const struct Case {
        const char* what;
        std::function<void(ReassociateTest&)> arrange;
        int status;
        const char* line;
        const char* after;  // the policies afterwards
        int policy = 20;    // the new policy
    } cases[] = {
        {"the policy does not accept the subclient",
         [](ReassociateTest&) { PropertiesQuery::scriptAssociationCheck(false, 77); }, 157,
         "Reassociate storage policy [new 'q' & <20> (ID: 20)] is not allowed. error[77]", "10/10"},
        {"a backup of the subclient runs",
         [](ReassociateTest& t) {
             t.sql(
                 "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (9001, 2);"
                 "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (9001, 2, 500)");
         },
         25, "Reassociate storage policy [new 'q' & <20> (ID: 20)] is not allowed. error[0]", "10/10"},
        {"its data set on the new policy is marked for aging",
         [](ReassociateTest& t) {
             t.sql(
                 "INSERT INTO SMDataSetToSubClientMap (AppId, SMRelationId, DataSetId, Flags) VALUES (500, 1, 1, 257)");
         },
         158,
         "Subclient [500] cannot be reassociated because the Dataset from subclient's previous storage policy "
         "association is marked for aging.",
         "10/10"},
        {"two such data sets",
         [](ReassociateTest& t) {
             t.sql(
                 "INSERT INTO SMDataSetToSubClientMap (AppId, SMRelationId, DataSetId, Flags) VALUES"
                 " (500, 1, 1, 256), (500, 1, 2, 256)");
         },
         158, "is marked for aging.", "10/10"},
        {"its data set on new policy 1 is marked for aging",
         [](ReassociateTest& t) {
             t.sql(
                 "INSERT OR IGNORE INTO archGroup (id, name) VALUES (1, 'one');"
                 "INSERT OR IGNORE INTO archGroupCopy (id, archGroupId, copy, name) VALUES (11, 1, 1, 'c11');"
                 "INSERT OR IGNORE INTO SMRelation (SMRelationId) VALUES (3);"
                 "INSERT OR IGNORE INTO SMRelationNode (SMRelationNodeId, SMRelationId) VALUES (33, 3);"
                 "INSERT OR IGNORE INTO SMCopyToRelationMap (ArchGroupCopyId, SMRelationNodeId) VALUES (11, 33);"
                 "INSERT INTO SMDataSetToSubClientMap (AppId, SMRelationId, DataSetId, Flags) VALUES (500, 3, 1, 256)");
         },
         158, "is marked for aging.", "10/10", 1},
        {"the association cannot be written",
         [](ReassociateTest&) { ApplicationId::failNextArchiveGroupsUpdate(2011); }, 161,
         "Failed to associate storege policy [20] with subclient [sc \"x\" <y>]", "10/10"},
        {"the old policy's cached resources cannot be released", [](ReassociateTest&) { zk::mm::failNextRelease(4); },
         162, "Failed to release cached resource for storage policy [10]", "20/10"},
    };
    for (const Case& c : cases) {
        capture.clear();
        sql("DELETE FROM SMDataSetToSubClientMap; DELETE FROM JMBkpJobInfo; DELETE FROM JMJobInfo;"
            "UPDATE APP_Application SET dataArchGrpID = 10, logArchGrpID = 10 WHERE id = 500");
        clearHooks();
        c.arrange(*this);
        EXPECT_EQ(hx.reassociateStoragePolicyForSubClient(c.policy, 2, 500, 0, nullptr), c.status) << c.what;
        EXPECT_TRUE(capture.contains(c.line)) << c.what;
        EXPECT_EQ(policies(), c.after) << c.what;
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchGUIAuditTrail"), 0) << c.what;
    }
}

TEST_F(SubclientDirectMove, DataSetsThatDoNotBlockTheMove) {
    // Marked for aging on a relation of the old policy only; on the new
    // policy's relation but not marked; another subclient's.
    sql("INSERT INTO SMDataSetToSubClientMap (AppId, SMRelationId, DataSetId, Flags) VALUES"
        " (500, 2, 1, 256), (500, 1, 2, 255), (501, 1, 3, 256)");
    // Nor do backups of the subclient that no longer run: one whose job row is gone while another job runs,
    // one whose job row is of another deployment.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (9002, 2, 500), (9004, 2, 500);"
        "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (9003, 2), (9004, 3)");
    EXPECT_EQ(moveDirectly(hx), 0);
    EXPECT_EQ(policies(), "20/10");
}

TEST_F(SubclientDirectMove, MuchDataToCopyOnTheNewPolicyIsAnnouncedAndTheMoveGoesOn) {
    PropertiesQuery::scriptAssociationCheck(true, 0x500000CB);
    EXPECT_EQ(moveDirectly(hx), 0);
    EXPECT_TRUE(
        capture.contains("Storage policy [new 'q' & <20> (ID: 20)] has significant amount of data to be copied."));
    EXPECT_TRUE(raised(capture, "Major", 0x500000CA));
    EXPECT_EQ(PropertiesQuery::askedPolicies(), std::vector<int>{20});
    EXPECT_EQ(policies(), "20/10");
}

// Data and log on one policy: agent types of the list keep their logs where
// they are, others move both. A log policy of its own stays as it was.
TEST_F(SubclientDirectMove, TheLogPolicyThatGoesWithTheNewDataPolicy) {
    const struct Case {
        int data, log, appType, kind;
        const char* after;
    } cases[] = {
        {10, 10, 22, 0, "20/10"},  {10, 10, 1, 0, "20/20"}, {10, 30, 22, 0, "20/30"}, {10, 30, 1, 0, "20/30"},
        {10, 10, 135, 0, "20/10"}, {10, 10, 1, 4, "20/20"}, {20, 10, 1, 4, "20/10"},  {10, 10, 3, 7, "20/10"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.data) + "/" + std::to_string(c.log) + " type " +
                                 std::to_string(c.appType) + " kind " + std::to_string(c.kind);
        sql("UPDATE APP_Application SET dataArchGrpID = " + std::to_string(c.data) + ", logArchGrpID = " +
            std::to_string(c.log) + ", appTypeId = " + std::to_string(c.appType) + " WHERE id = 500");
        EXPECT_EQ(moveDirectly(hx, c.kind), 0) << what;
        EXPECT_EQ(policies(), c.after) << what;
    }
    // Every agent type of the list keeps its logs; its neighbours move them.
    const auto moved = [&](int appType) {
        sql("UPDATE APP_Application SET dataArchGrpID = 10, logArchGrpID = 10, appTypeId = " +
            std::to_string(appType) + " WHERE id = 500");
        EXPECT_EQ(moveDirectly(hx), 0) << appType;
        return policies();
    };
    for (int appType : {3, 5, 22, 37, 61, 62, 80, 81, 104, 125, 135}) EXPECT_EQ(moved(appType), "20/10") << appType;
    for (int appType : {2, 4, 36, 63, 105, 136}) EXPECT_EQ(moved(appType), "20/20") << appType;
    // Already on the new policy for the kind: nothing is done.
    capture.clear();
    sql("UPDATE APP_Application SET dataArchGrpID = 10, logArchGrpID = 20 WHERE id = 500");
    zk::mm::resetReleases();
    EXPECT_EQ(moveDirectly(hx, 4), 0);
    EXPECT_EQ(policies(), "10/20");
    EXPECT_TRUE(zk::mm::releasedPolicies().empty());
    EXPECT_TRUE(capture.lines().empty() || !capture.contains("Performing Reassociation"));
}

// The association and the audit entry go with the caller's transaction; the
// audit does not wait for the lock that transaction holds.
TEST_F(SubclientDirectMove, TheAssociationAndTheAuditGoWithTheCallersTransaction) {
    for (bool commit : {false, true}) {
        capture.clear();
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        ASSERT_EQ(moveDirectly(hx, 0, &tran), 0) << commit;
        EXPECT_FALSE(capture.contains("Failed to run ArchGroupReassociateSubclientGUIAuditTrail")) << commit;
        if (commit)
            ASSERT_EQ(tran.commitTran(), 0);
        else
            tran.rollbackTran();
        EXPECT_EQ(policies(), commit ? "20/10" : "10/10") << commit;
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchGUIAuditTrail"), commit ? 1 : 0) << commit;
    }
}

// The property look-ups of the old policy fail: they are logged and the move
// completes.
TEST_F(SubclientDirectMove, FailedLookUpsOfTheOldPolicysPropertiesDoNotStopTheMove) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archDeferredCatalogGetProp");
    EXPECT_EQ(moveDirectly(hx), 0);
    EXPECT_TRUE(capture.contains("AMDeferredCatalogProp::lookupProp returned error [2] for Archive GroupID [10]"));
    EXPECT_FALSE(raised(capture, "Info", 0x230007E1));
    EXPECT_EQ(policies(), "20/10");
    EXPECT_EQ(zk::mm::releasedPolicies(), std::vector<int>{10});
    EXPECT_TRUE(capture.contains(
        "Calling  MMResourceToJobDB::releaseAllCachedResources for storage policy ID [old \"p\" <10> (ID: 10)]"));
}

// Snapshot jobs of the subclient still waiting for their backup copy on the
// old policy are announced only when the old policy's backup copy is on; a
// failed look-up of that property is logged and the move completes.
TEST_F(SubclientDirectMove, PendingBackupCopiesOfTheOldPolicyAreAnnounced) {
    const struct Case {
        const char* what;
        int enabled;
        bool pending, failLookUp, announced;
    } cases[] = {
        {"backup copy on", 1, true, false, true},
        {"backup copy on, no job waits", 1, false, false, false},
        {"backup copy off", 0, true, false, false},
        {"the look-up fails", 1, true, true, false},
    };
    for (const Case& c : cases) {
        capture.clear();
        sql("DELETE FROM archMaterializeSnapshotProp; INSERT INTO archMaterializeSnapshotProp (archGroupId, enabled, "
            "numPeriod) VALUES (10, " + std::to_string(c.enabled) + ", 1);"
            "UPDATE APP_Application SET dataArchGrpID = 10, logArchGrpID = 10 WHERE id = 500;"
            "DELETE FROM JMJobSnapshotStats");
        if (c.pending)
            sql("INSERT INTO JMJobSnapshotStats (jobId, quadrelId, materializationStatus, appId, archGrpId) VALUES "
                "(71, 2, 101, 500, 10)");
        if (c.failLookUp) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archMaterializeSnapshotGetProp");
        EXPECT_EQ(moveDirectly(hx), 0) << c.what;
        EXPECT_EQ(raised(capture, "Info", 0x230007E1), c.announced) << c.what;
        EXPECT_EQ(capture.contains("AMMaterializeSnapshotProp::lookupProp returned error [2] for Archive GroupID [10]"),
                  c.failLookUp)
            << c.what;
        EXPECT_EQ(policies(), "20/10") << c.what;
    }
}

// With deferred catalog on for the old policy, the subclient's jobs waiting
// there are withdrawn (picked ones back to waiting) with the re-association's
// reason; other subclients' jobs and withdrawn jobs stay; with it off nothing
// changes.
TEST_F(SubclientDirectMove, JobsPickedForTheOldPolicysDeferredCatalogAreUnpicked) {
    for (const int enabled : {1, 0}) {
        sql("DELETE FROM ArchDeferredCatalogProp; DELETE FROM JMJobSnapDeferredCatalogStats;"
            "UPDATE APP_Application SET dataArchGrpID = 10, logArchGrpID = 10 WHERE id = 500;"
            "INSERT INTO ArchDeferredCatalogProp (archGroupId, enabled, type, numPeriod) VALUES (10, " +
            std::to_string(enabled) +
            ", 9, 1);"
            "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, disabled, appId, archGrpId)"
            " VALUES (1, 2, 102, 0, 500, 10), (2, 2, 101, 0, 500, 10), (3, 2, 102, 1, 500, 10), (4, 2, 102, 0, 501, 10)");
        capture.clear();
        EXPECT_EQ(moveDirectly(hx), 0) << enabled;
        EXPECT_EQ(catalog.text("SELECT group_concat(jobId || ':' || catalogStatus || ':' || disabled || ':' || unPickReason, ' ')"
                               " FROM (SELECT * FROM JMJobSnapDeferredCatalogStats ORDER BY jobId)"),
                  enabled ? "1:101:1:16 2:101:1:16 3:102:1:0 4:102:0:0" : "1:102:0:0 2:101:0:0 3:102:1:0 4:102:0:0")
            << enabled;
        EXPECT_EQ(capture.contains("Disabled snap jobs pending catalog for subclient[500/"), enabled == 1) << enabled;
        EXPECT_FALSE(capture.contains("AMDeferredCatalogProp::lookupProp returned error")) << enabled;
    }
}

// Each line of the details is formatted into 1024 bytes: a longer one is cut
// to 1023 characters.
TEST_F(SubclientDirectMove, EachDetailLineIsCutTo1023Characters) {
    sql("UPDATE APP_uAGType SET name = '" + std::string(1100, 'a') + "' WHERE name = 'SAP HANA'");
    ASSERT_EQ(moveDirectly(hx), 0);
    const auto events = capture.events();
    const auto moved =
        std::find_if(events.begin(), events.end(), [](const auto& e) { return e.messageId == 0x23000C41; });
    ASSERT_NE(moved, events.end());
    ASSERT_EQ(moved->args.size(), 3u);
    EXPECT_EQ(moved->args[1].bytes, "Agent: " + std::string(1023 - 7, 'a'));
}

TEST_F(SubclientDirectMove, TheAuditTrailKeepsNamesWithQuotesAndMarkupAsTheyAre) {
    ASSERT_EQ(moveDirectly(hx), 0);
    EXPECT_EQ(catalog.text("SELECT operation || ':' || auditMessageId || ':' || flags FROM ArchGUIAuditTrail"),
              "0:1409286668:0");
    const std::string details =
        "&lt;HTML&gt;&lt;BR&gt;Client: client \"A\" <B>&lt;BR&gt; \t\t Agent: SAP HANA, "
        "Backup Set: bs7, Subclient: sc \"x\" <y>&lt;/HTML&gt;";
    const struct Param {
        int position, messageId;
        std::string value;
    } params[] = {{1, 0x5500001C, kOldName}, {2, 0x5500001D, kNewName}, {3, 0x5500059D, details}};
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchGUIAuditTrailParam"), 3);
    for (const Param& p : params) {
        const std::string where = " FROM ArchGUIAuditTrailParam WHERE position = " + std::to_string(p.position);
        EXPECT_EQ(catalog.scalar("SELECT paramMsgId" + where), p.messageId) << p.position;
        EXPECT_EQ(catalog.text("SELECT paramString" + where), p.value) << p.position;
    }
    const auto events = capture.events();
    const auto moved =
        std::find_if(events.begin(), events.end(), [](const auto& e) { return e.messageId == 0x23000C41; });
    ASSERT_NE(moved, events.end());
    EXPECT_EQ(moved->severity, "Major");
    ASSERT_EQ(moved->args.size(), 3u);
    EXPECT_EQ(moved->args[0].bytes, kClientName);
    EXPECT_EQ(moved->args[1].bytes, "Agent: SAP HANA, Backup Set: bs7, Subclient: sc \"x\" <y>");
    EXPECT_EQ(moved->args[2].bytes, kNewName);
}

TEST_F(SubclientDirectMove, AFailingAuditTrailStillCompletesTheMove) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchGroupReassociateSubclientGUIAuditTrail");
    EXPECT_EQ(moveDirectly(hx), 0);
    EXPECT_TRUE(capture.contains("Failed to run ArchGroupReassociateSubclientGUIAuditTrail. error[2011]"));
    EXPECT_EQ(policies(), "20/10");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchGUIAuditTrail"), 0);
}

// The subclient's pending jobs cannot be listed: nothing is unpicked and the
// failure is handed back.
TEST_F(SubclientDirectMove, UnpickingFailsWhenThePendingJobsCannotBeListed) {
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    bool hasPending = false;
    EXPECT_NE(hx.disablePendingSnapsForCatalog(500, 10, hasPending, 16, 0, nullptr), 0);
    EXPECT_TRUE(capture.contains("Failed to find if there are pending snaps for catalog due to error ["));
    EXPECT_TRUE(capture.contains("] returned from hasJobsPendingSnapCatalog for appId [500] archGroupId [10]"));
    EXPECT_FALSE(capture.contains("unpickJobs"));
}

// The pending jobs are listed but the catalogue refuses to unpick them: the
// failure is logged and handed back, and the jobs stay as they were.
TEST_F(SubclientDirectMove, AnUnpickTheCatalogueRefusesIsHandedBack) {
    sql("INSERT INTO ArchDeferredCatalogProp (archGroupId, enabled, type, numPeriod) VALUES (10, 1, 9, 1);"
        "INSERT INTO JMJobSnapDeferredCatalogStats (jobId, quadrelId, catalogStatus, disabled, appId, archGrpId)"
        " VALUES (1, 2, 102, 0, 500, 10)");
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archDeferredCatalogUnpickJobs");
    bool hasPending = false;
    EXPECT_EQ(hx.disablePendingSnapsForCatalog(500, 10, hasPending, 16, 0, nullptr), 2011);
    EXPECT_TRUE(hasPending);
    EXPECT_TRUE(capture.contains("Failed to disable pending snaps for catalog due to error[2011] returned from "
                                 "hasJobsPendingSnapCatalog for appId [500] archGroupId [10]"));
    EXPECT_EQ(catalog.text("SELECT catalogStatus || ':' || disabled FROM JMJobSnapDeferredCatalogStats"), "102:0");
}

}  // namespace
}  // namespace reassociate
