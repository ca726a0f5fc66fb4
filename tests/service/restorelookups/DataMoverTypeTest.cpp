// Who moves an archive file's data on a copy, as the catalogue's procedure
// answers the data-server and data mover requests.
#include <gtest/gtest.h>

#include "Db/Proc/archDataMoverType.h"
#include "platform/db/DBFaults.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

// Each test starts with one archive file on top of what the base kit puts in the catalogue; the
// data paths and drive pools that the cases name come from that kit.
class DataMoverTypeTest : public matest::MediaAgentTest {
protected:
    // Archive file 4000 of deployment 2 is on policy 10. A request for copy 0 finds its copy
    // through this row, while a request that names a copy is answered from the copy's data path.
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
            " (4000, 'a', 2, 10, 500, 1, 12, 1)");
    }

    // The procedure's row for the inputs, or its failure as the fetch result.
    int fetch(int archFileId, int copyId, ArchDataMoverType_t& row) {
        ArchDataMoverType proc(nullptr);
        proc.setValues(archFileId, 2, copyId, 12);
        const int rc = getOneRow(proc, false, -1, 0);
        // The row is copied out whatever the fetch returned, so it has a meaning only when the
        // returned code is 0.
        row = *proc.getDataPtr();
        return rc;
    }
};

TEST_F(DataMoverTypeTest, TheCopysDefaultDataPathTellsTheMoverAndThePoolType) {
    // The cases share one catalogue and run in order, and nothing undoes a setUp. The NDMP host
    // set on pool 50 in the fourth case is why the fifth, with no SQL of its own, expects mover
    // type 2. In the last case the new path 9 has no drive pool, so pool type 10001 can only come
    // from the path with the lower id.
    struct Case {
        const char* what;
        const char* setUp;
        int archFileId, copyId;
        int dataMoverType, drivePoolType, errorCode;
    } cases[] = {
        {"the default path's disk pool", "", 4000, 101, 1, 10001, 0},
        {"a path without a drive pool", "", 4000, 103, 1, 0, 0},
        {"copy 0: the archive file's primary copy", "", 4000, 0, 1, 10001, 0},
        {"a pool served by an NDMP host", "UPDATE MMDrivePool SET NDMPHostId = 922 WHERE DrivePoolId = 50", 4000, 101,
         2, 10001, 0},
        {"copy 0: the NDMP pool of the primary copy of the archive file's own policy", "", 4000, 0, 2, 10001, 0},
        {"a copy without a data path", "", 4000, 999, 0, 0, 28},
        {"copy 0 and no such archive file", "", 4999, 0, 0, 0, 28},
        {"copy 0 and the archive file of the id in another deployment only",
         "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES"
         " (4001, 'b', 3, 10, 500, 1, 12, 1)",
         4001, 0, 0, 0, 28},
        {"two default paths: the lower id", "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag)"
         " VALUES (9, 102, 0, 912, 1)",
         4000, 102, 1, 10001, 0},
    };
    for (const Case& c : cases) {
        if (*c.setUp) sql(c.setUp);
        ArchDataMoverType_t row;
        // Finding nothing is still a successful fetch: the row comes back with error code 28 and
        // both types 0.
        ASSERT_EQ(fetch(c.archFileId, c.copyId, row), 0) << c.what;
        EXPECT_EQ(row.o_DataMoverType, c.dataMoverType) << c.what;
        EXPECT_EQ(row.o_DrivePoolType, c.drivePoolType) << c.what;
        EXPECT_EQ(row.o_MMErrorCode, c.errorCode) << c.what;
    }
    // Copy 101 answered in the first case, so a failure here can only come from the injected
    // fault.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archDataMoverType");
    ArchDataMoverType_t row;
    EXPECT_NE(fetch(4000, 101, row), 0) << "a failed call is no row";
}

}  // namespace
