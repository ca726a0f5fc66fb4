// The media-management readers over the client, copy and backup-job tables.
#include <gtest/gtest.h>

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/MMMiscDB.h"
#include "platform/db/DBFaults.h"
#include "tests/support/TestCatalog.h"

namespace {

// The seed holds one client with a quote in its name, two clients sharing a host name, one copy
// and one backup job. The readers return the same code that getErrorCode then gives: 0 for a row
// found, 100 for none, 341 for an ambiguous client name.
class MMMiscDBReaders : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        catalog.exec(
            "INSERT INTO APP_Client (id, name, net_hostname) VALUES "
            "(3, 'ma''s host', 'ma.example'), (4, 'fs1', 'shared.example'), (5, 'fs2', 'shared.example');"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (12, 10, 2, 'secondary');"
            "INSERT INTO JMBkpJobInfo (jobId, quadrelId, currentPolicy, bkpLevel) VALUES (77, 2, 10, 1);");
    }
    MMDebug debug;
    MMMiscDB misc{debug};
};

TEST_F(MMMiscDBReaders, ClientByNameOrHostName) {
    struct Case {
        const char* name;
        int result;
        int id;
    } cases[] = {
        {"ma's host", 0, 3},        // a quote in the name stays a literal
        {"ma.example", 0, 3},       // the host name answers too
        {"shared.example", 341, 0}, // two clients share the host name
        {"nobody", 100, 0},
    };
    for (const Case& c : cases) {
        // The record is made anew for each case, so the id of an earlier match cannot show up in a
        // failed one.
        APP_Client_t client;
        EXPECT_EQ(misc.getInfoByClientName(c.name, client, nullptr), c.result) << c.name;
        EXPECT_EQ(misc.getErrorCode(), c.result) << c.name;
        EXPECT_EQ(client.id, c.id) << c.name;
    }
}

TEST_F(MMMiscDBReaders, CopyAndBackupJobRows) {
    ArchGroupCopy_t copy;
    ASSERT_EQ(misc.getSPCopyInfo(12, copy, nullptr), 0);
    EXPECT_EQ(copy.archGroupId, 10);
    EXPECT_STREQ(copy.name, "secondary");
    EXPECT_EQ(misc.getSPCopyInfo(13, copy, nullptr), 100);

    JMBkpJobInfo_t job;
    ASSERT_EQ(misc.getBkpJobInfo(77, 2, job, nullptr), 0);
    EXPECT_EQ(job.currentPolicy, 10);
    EXPECT_EQ(job.bkpLevel, 1);
    // Job 77 exists, but with quadrelId 2: both parts of the key must match.
    EXPECT_EQ(misc.getBkpJobInfo(77, 3, job, nullptr), 100);

    // The row asked for is there, so the result shows a failed fetch keeping its own code instead
    // of turning into 100, which would mean no such job.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(misc.getBkpJobInfo(77, 2, job, nullptr), 2005);
    EXPECT_EQ(misc.getErrorCode(), 2005);
}

TEST_F(MMMiscDBReaders, SubclientInfoFillsTheWholeRecord) {
    // The reference time of 5000000000 does not fit in 32 bits, so a narrower field would cut it;
    // the status 524288 is the single bit 0x80000.
    catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID, refTime, subclientName, "
         "subclientStatus, GUID) VALUES (40, 3, 33, 5, 5000000000, 'sc one', 524288, 'A-B')");
    APP_Application_t rec;
    ASSERT_EQ(misc.getSubClientInfo(40, rec, nullptr), 0);
    EXPECT_EQ(rec.appTypeId, 33);
    EXPECT_EQ(rec.refTime, 5000000000LL);
    EXPECT_STREQ(rec.subclientName, "sc one");
    EXPECT_EQ(rec.subclientStatus & 0x80000, 0x80000);
    EXPECT_STREQ(rec.GUID, "A-B");

    EXPECT_EQ(misc.getSubClientInfo(41, rec, nullptr), 100);
    EXPECT_EQ(misc.getErrorCode(), 100);
    EXPECT_STREQ(rec.subclientName, "sc one");  // a failed read leaves the record alone
}

}  // namespace
