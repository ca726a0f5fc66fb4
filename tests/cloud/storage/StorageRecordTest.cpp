// The provisioned storage of storage devices in the catalogue: recording it
// on the caller's transaction or an own one, and reading it by device, by
// library and for the secret rotation.
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/MMGetTarnelStorage.h"
#include "cloud/AMTarnel.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/cloud/storage/StorageRecords.h"
#include "tests/support/RecordText.h"
#include "tests/support/TestCatalog.h"

namespace tarnel::test {
namespace {

using zk::db::faults::Point;

class TarnelStorageRecord : public zk::test::CatalogTest {
protected:
    // Joins the columns of a device's row with '|'. In SQL a NULL operand turns the whole
    // concatenation into NULL, so a text with empty places, such as
    // "50|100043|east|EAST|3|2|0|||", also shows that the unset columns hold empty values and not
    // NULL.
    std::string row(int deviceId) {
        return catalog.text(
            "SELECT libraryId || '|' || licenseType || '|' || regionName || '|' || regionDisplayName || '|' ||"
            " storageClass || '|' || replication || '|' || credentialId || '|' || container || '|' ||"
            " storageAccount || '|' || applicationId FROM MMTarnelStorage WHERE deviceId = " +
            std::to_string(deviceId));
    }

    // A device's row of the reads' fixture, whole, as every read yields it.
    static std::string wholeRow(int deviceId) {
        // Indexed by device id, with entry 0 as filler, so only ids 1 to 6 may be passed. The
        // values repeat those of the INSERT in the read test, and both must change together.
        const int credential[] = {0, 11, 0, 33, 0, 55, 1};
        const std::string d = std::to_string(deviceId);
        const std::string application = deviceId == 2 || deviceId == 5 ? "" : "app" + d;
        return "o_deviceId=" + d + " o_licenseType=" + std::to_string(100040 + deviceId) + " o_regionName='r" + d +
               "' o_regionDisplayName='R" + d + "' o_storageClass=" + std::to_string(30 + deviceId) +
               " o_replication=" + std::to_string(40 + deviceId) + " o_credentialId=" +
               std::to_string(credential[deviceId]) + " o_container='c" + d + "' o_storageAccount='a" + d +
               "' o_applicationId='" + application + "'";
    }

    AMTarnel tarnel;
    zk::log::Capture log;
};

TEST_F(TarnelStorageRecord, OwnTransactionWritesTheRowAndRecordingAgainKeepsTheContainer) {
    // Several regions and classes are given but the row has room for one of each: the first is
    // taken, so east wins over west and class 3 over class 1.
    ASSERT_EQ(tarnel.recordProvisionedStorage(5, 50, *storageInfo({100043, {"east", "west"}, {{3, 1}}, {{2}}})), 0);
    EXPECT_EQ(row(5), "50|100043|east|EAST|3|2|0|||");
    // Fills the columns that recording does not supply and sets modified to 1, so that the next
    // call shows which columns it overwrites and which it leaves alone.
    sql("UPDATE MMTarnelStorage SET credentialId = 9, container = 'c5', storageAccount = 'acct5',"
        " applicationId = 'app5', modified = 1 WHERE deviceId = 5");

    // Nothing given: the first storage type, no region, class and replication 0.
    ASSERT_EQ(tarnel.recordProvisionedStorage(5, 51, *storageInfo({})), 0);
    // Region, class and replication are reset by a description that lacks them, while credential,
    // container, account and application survive. A device that is recorded again therefore keeps
    // its link to the container it already has.
    EXPECT_EQ(row(5), "51|100041|||0|0|9|c5|acct5|app5");
    EXPECT_GT(catalog.scalar("SELECT modified FROM MMTarnelStorage WHERE deviceId = 5"), 1) << "recorded now";
    ASSERT_EQ(tarnel.recordProvisionedStorage(5, 52, *storageInfo({100044, {"north"}})), 0);
    EXPECT_EQ(row(5), "52|100044|north|NORTH|0|0|9|c5|acct5|app5");
    // Three recordings of device 5 end in one row: a repeated device id updates its row and adds
    // none.
    EXPECT_EQ(count("MMTarnelStorage"), 1);
}

TEST_F(TarnelStorageRecord, CallersTransactionIsLeftToTheCaller) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // The caller's transaction is passed in, so the call may write through it but must neither
    // commit it nor roll it back.
    ASSERT_EQ(tarnel.recordProvisionedStorage(6, 60, *storageInfo({100044, {"north"}}), &tran), 0);
    EXPECT_TRUE(tran.isActive()) << "not committed here";
    // Makes the next call of the procedure fail inside the same transaction. The error comes back
    // as 2, yet the earlier write for device 6 must still be there to commit.
    zk::db::faults::injectNext(Point::Call, 2067, "MMAddTarnelStorage");
    EXPECT_EQ(tarnel.recordProvisionedStorage(7, 60, *storageInfo({100044, {"north"}}), &tran), 2);
    EXPECT_TRUE(tran.isActive()) << "not rolled back here";
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(row(6), "60|100044|north|NORTH|0|0|0|||");
    // One row remains: device 6 was committed by the caller, and the failed call for device 7 left
    // nothing behind.
    EXPECT_EQ(count("MMTarnelStorage"), 1);
}

TEST_F(TarnelStorageRecord, FailingProcedureRollsTheOwnTransactionBack) {
    zk::db::faults::injectNext(Point::Start, 2066);  // an own transaction that cannot start: nothing is written
    EXPECT_EQ(tarnel.recordProvisionedStorage(8, 80, *storageInfo({100045, {"east"}})), 2);
    EXPECT_TRUE(log.contains("Error [2066]"));
    EXPECT_EQ(count("MMTarnelStorage"), 0);
    // Here the transaction has started and the procedure itself fails, so the call has to end the
    // transaction it opened.
    zk::db::faults::injectNext(Point::Call, 2067, "MMAddTarnelStorage");
    EXPECT_EQ(tarnel.recordProvisionedStorage(8, 80, *storageInfo({100045, {"east"}})), 2);
    EXPECT_TRUE(log.contains("ErrorCode[2067]"));
    EXPECT_EQ(count("MMTarnelStorage"), 0);
    // The procedure succeeds this time and only the commit fails. The count of 0 shows that the
    // written row is taken back and not left pending.
    zk::db::faults::injectNext(Point::Commit, 2067);
    EXPECT_EQ(tarnel.recordProvisionedStorage(8, 80, *storageInfo({100045, {"east"}})), 2);
    EXPECT_EQ(count("MMTarnelStorage"), 0);
    // The catalogue is not left locked: the next record goes through.
    EXPECT_EQ(tarnel.recordProvisionedStorage(8, 80, *storageInfo({100045, {"east"}})), 0);
}

TEST_F(TarnelStorageRecord, ReadsByDeviceByLibraryAndForTheSecretRotation) {
    // The UPDATE derives the remaining columns from the device id, so a value read from the wrong
    // row or column shows up. Device 1, for instance, has region 'r1', class 31, replication 41
    // and container 'c1', which is just what wholeRow builds.
    sql("INSERT INTO MMTarnelStorage (deviceId, libraryId, licenseType, credentialId, applicationId) VALUES"
        " (1, 10, 100041, 11, 'app1'), (2, 10, 100042, 0, ''), (3, 20, 100043, 33, 'app3'),"
        " (4, 20, 100044, 0, 'app4'), (5, 20, 100045, 55, ''), (6, 20, 100046, 1, 'app6');"
        "UPDATE MMTarnelStorage SET regionName = 'r' || deviceId, regionDisplayName = 'R' || deviceId,"
        " storageClass = 30 + deviceId, replication = 40 + deviceId, container = 'c' || deviceId,"
        " storageAccount = 'a' || deviceId");
    struct Case {
        int deviceId, libraryId, rotation;
        std::vector<int> devices;
    };
    // Devices 4 (an application, no credential) and 5 (a credential, no
    // application) have no secret to rotate; device 6 has credential 1.
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3, 4, 5, 6}}, {2, 0, 0, {2}}, {0, 10, 0, {1, 2}}, {0, 0, 1, {1, 3, 6}},
        {0, 20, 1, {3, 6}},            {3, 10, 0, {}}, {3, 20, 0, {3}},    {2, 0, 1, {}},
        {4, 0, 1, {}},                 {5, 0, 1, {}},  {5, 20, 0, {5}},    {6, 0, 1, {6}},
    };
    for (const auto& c : cases) {
        MMGetTarnelStorage read(nullptr);
        read.setValues(c.deviceId, 0, c.libraryId, 0, c.rotation);
        std::vector<int> devices;
        int state = 0;
        int rc = 0;
        // The return code is kept outside the loop because the loop ends on anything but DB_OK.
        // Checking it for DB_NO_DATA afterwards tells the regular end of the rows from a read that
        // failed halfway.
        while ((rc = getNextRow(read, &state, -1, 0)) == zk::db::DB_OK) {
            devices.push_back(read.getDataPtr()->o_deviceId);
            EXPECT_EQ(zk::test::recordText(zkfam::MMGetTarnelStorage_family, *read.getDataPtr()),
                      wholeRow(read.getDataPtr()->o_deviceId))
                << c.deviceId << "/" << c.libraryId << "/" << c.rotation;
        }
        EXPECT_EQ(rc, zk::db::DB_NO_DATA);
        // The vectors are compared element by element, so the rows must also arrive in ascending
        // order of device id.
        EXPECT_EQ(devices, c.devices) << c.deviceId << "/" << c.libraryId << "/" << c.rotation;
    }
}

}  // namespace
}  // namespace tarnel::test
