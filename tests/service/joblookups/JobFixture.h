#pragma once
// The catalogue of the job look-up tests: client 5 with instance 40
// (subclients 400 and 401, application type 29 of group 22; 400 in backup set
// 1 with status bit 8, 401 in backup set 2 without) and subclient 402 of type
// 33; instance 41 without subclients, instance 42 with subclient 420 and no
// jobs. Deployment 2 (number 2) is the local one, 3 (number 7) one of type 2.
//
// Jobs (all on storage policy 10, copy 101):
// - 10 full of 400, finished at 1000, index archive file 101 at 1001;
// - 12 incremental of 400, status 3, at 2000, index 121 at 2001;
// - 13 snapshot (op type 59) of 401 at 2500, materialised (100), no index;
// - 15 snapshot (65) of 401, status 14, at 2600, not materialised (101);
// - 16 failed (status 5) and 17 without data on a copy, both of 400;
// - 18 of 400 in deployment 3 at 2700, no archive files;
// - 19 of 400 at 3200, its data aged (dataStatus 1), on copy 102;
// - 20 of 400 still running, started at 2800, index 200 at 2900;
// - 14 the next full of 400 at 3000 (archive file 140).
#include "tests/service/common/CommonTestKit.h"

namespace jobtest {

class JobLookupsTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO APP_Quadrel (id, number, type) VALUES (2, 2, 0), (3, 7, 2);"
            "INSERT INTO APP_BackupSetName (id, name, status) VALUES (1, 'bs1', 9), (2, 'bs2', 1);"
            "INSERT INTO App_AppTypeGroupAssoc (appGroupId, appTypeId) VALUES (22, 29), (21, 33);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES"
            " (400, 5, 29, 40, 1), (401, 5, 29, 40, 2), (402, 5, 33, 40, 1), (420, 6, 29, 42, 1);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, servEndDate, opType,"
            " dataStatus) VALUES"
            " (10, 2, 400, 1, 1, 1000, 1100, 4, 0), (12, 2, 400, 2, 3, 2000, 2100, 4, 0),"
            " (13, 2, 401, 1, 1, 2500, 2550, 59, 0), (15, 2, 401, 2, 14, 2600, 2650, 65, 0),"
            " (16, 2, 400, 2, 5, 2650, 2660, 4, 0), (17, 2, 400, 2, 1, 2660, 2670, 4, 0),"
            " (18, 3, 400, 2, 1, 2700, 2750, 4, 0), (19, 2, 400, 2, 1, 3200, 3300, 4, 1),"
            " (14, 2, 400, 1, 1, 3000, 3050, 4, 0), (30, 2, 402, 1, 1, 3500, 3600, 4, 0);"
            "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status) VALUES"
            " (10, 2, 10, 101, 100), (12, 2, 10, 101, 100), (13, 2, 10, 101, 100), (15, 2, 10, 101, 100),"
            " (16, 2, 10, 101, 100), (17, 2, 10, 101, 101), (18, 3, 10, 101, 100), (19, 2, 10, 102, 100);"
            "INSERT INTO JMJobSnapshotStats (jobId, quadrelId, archGrpId, materializationStatus) VALUES"
            " (13, 2, 10, 100), (15, 2, 10, 101);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, jobStartTime, opType) VALUES (20, 2, 2800, 4);"
            "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (20, 2, 400);"
            "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
            " isValid) VALUES"
            " (99, 2, 'old', 10, 400, 1, 500, 9, 1, 0),"
            " (100, 2, 'data', 10, 400, 1, 1000, 10, 1, 1), (101, 2, 'index', 10, 400, 2, 1001, 10, 1, 1),"
            " (102, 2, 'data', 10, 400, 1, 1002, 10, 1, 1),"
            " (120, 2, 'incr', 10, 400, 1, 2000, 12, 2, 1), (121, 2, 'incr index', 10, 400, 2, 2001, 12, 2, 1),"
            " (122, 3, 'other deployment', 10, 400, 1, 2002, 12, 2, 1),"
            " (130, 2, 'snap', 10, 401, 1, 2500, 13, 1, 1),"
            " (140, 2, 'next full', 10, 400, 1, 3000, 14, 1, 1), (141, 2, 'next index', 10, 400, 2, 3001, 14, 1, 1),"
            " (200, 2, 'running index', 10, 400, 2, 2900, 20, 2, 1)");
    }
};

}  // namespace jobtest
