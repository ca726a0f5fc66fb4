#pragma once
// Storage policy 1 ('sp1', copies 10 and 20) holds job 1 of client 5 (level
// 1, started at 1000; two data types on copy 10, waiting for copy 20) and the
// aged job 2 of client 7 (level 2, started at 2000, on copy 10, aged at 2500).
// Policy 2 ('sp2') has copy 21 ('tied'), tied to the global policy 9 ('gdp'),
// with job 3 of client 8 (attributes 16, failure 'media full', an aged time of
// 3500 on copy 21). Client 6 has no jobs. Job 1's facts are values of their own
// (its retention on copy 10 too), so that a list that mixes them up shows it.
#include "tests/support/TestCatalog.h"

namespace policyjobs_test {

class PolicyJobsFixture : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec(
                      "INSERT INTO archGroup (id, name, defaultCopy, flags) VALUES"
                      " (1, 'sp1', 10, 0), (2, 'sp2', 21, 0), (9, 'gdp', 90, 16384);"
                      "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES"
                      " (10, 1, 1, 'primary'), (20, 1, 2, 'second'), (21, 2, 1, 'tied'), (90, 9, 1, 'pool');"
                      "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (21, 9);"
                      "INSERT INTO APP_Quadrel (id, number, aliasName) VALUES (2, 2, 'local');"
                      "INSERT INTO APP_Client (id, name, displayName) VALUES"
                      " (5, 'c5', 'Client Five'), (6, 'c6', ''), (7, 'c7', ''), (8, 'c8', '');"
                      "INSERT INTO APP_uAGType (type, name) VALUES (33, 'File System');"
                      "INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'bs1');"
                      "INSERT INTO APP_InstanceName (id, name) VALUES (40, 'inst40');"
                      "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
                      " (500, 5, 33, 40, 1, 'sub500'), (600, 6, 33, 40, 1, 'sub600'), (700, 7, 33, 40, 1, 'sub700'),"
                      " (800, 8, 33, 40, 1, 'sub800');"
                      "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, servEndDate,"
                      " totalUncompBytes, bkpattributes, bkpAttributesEx, cIndexTime, username, failureReason) VALUES"
                      " (1, 2, 500, 1, 1, 1000, 1100, 4096, 6, 8, 1200, 'admin', 'none'),"
                      " (2, 2, 700, 2, 1, 2000, 2100, 0, 0, 0, 0, '', ''),"
                      " (3, 2, 800, 1, 1, 3000, 3100, 0, 16, 0, 0, '', 'media full');"
                      "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, appId, status,"
                      " disabled, sizeOnMedia, retentionFlags, manualRetentionEndTime, agedTime) VALUES"
                      " (1, 2, 1, 10, 1, 500, 100, 0, 100, 2, 9000, 0), (1, 2, 1, 10, 2, 500, 100, 0, 200, 0, 0, 0),"
                      " (1, 2, 1, 20, 1, 500, 101, 0, 0, 0, 0, 0), (2, 2, 1, 10, 1, 700, 100, 256, 50, 0, 0, 2500),"
                      " (3, 2, 2, 21, 1, 800, 100, 0, 70, 0, 0, 3500);"
                      "UPDATE JMBkpStats SET status = 3, dataStatus = 27, totalCompBytes = 2048, nwTransBytes = 1024,"
                      " opType = 14, fullCycleNum = 15, cycleSequence = 16, duration = 17, numStreams = 18,"
                      " initFrom = 19, bkpattributes = 20, totalWriteTime = 21, scanFileFailures = 22,"
                      " scanFolderFailures = 23, backupFileFailures = 24, backupFolderFailures = 25,"
                      " totalNumOfFiles = 26 WHERE jobId = 1;"
                      "UPDATE JMJobDataStats SET agedTime = 9100 WHERE jobId = 1 AND archGrpCopyId = 10;"),
                  0);
    }
};

}  // namespace policyjobs_test
