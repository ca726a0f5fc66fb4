// The maintenance status of dedup substores: set on every substore of a store
// or on one substore, cleared only where it holds the status given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/access/IDXSIDBStoreDB.h"
#include "platform/db/DBtran.h"
#include "platform/mm/MMDebug.h"
#include "tests/support/TestCatalog.h"

namespace {

class DedupStoreMaintenance : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES "
                               "(7, 71, 2), (7, 72, 2), (8, 81, 2)"),
                  0);
    }
    long long status(int subStoreId) {
        return catalog.scalar("SELECT COALESCE(MAX(Status), 0) FROM IdxSIDBMaintenanceStatus WHERE SubStoreId = " +
                              std::to_string(subStoreId));
    }
    MMDebug debug;
    IDXSIDBStoreDB stores{debug};
    DBtran tran;  // never started: every statement stands alone
};

// Store 81's substore and store 9's substore 7 share ids with the substore
// and the store asked for: neither is set. Substore 81 stands in stores 8 and
// 3: both are set, reported store by store.
TEST_F(DedupStoreMaintenance, SetOnTheSubstoresOfAStoreOrOne) {
    ASSERT_EQ(catalog.exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId) VALUES (81, 811, 2),"
                           " (9, 7, 2), (3, 81, 2)"),
              0);
    // Substore 71 holds an earlier status: the new one and its time replace both.
    ASSERT_EQ(catalog.exec("INSERT INTO IdxSIDBMaintenanceStatus (SIDBStoreId, SubStoreId, Status, ModifiedTime) "
                           "VALUES (7, 71, 3, 1)"),
              0);
    std::vector<MMDDBSetMaintenanceStatus_t> changed;
    ASSERT_EQ(stores.SetMaintenanceStatus(7, false, true, 9, &tran, changed), 0);
    EXPECT_GT(catalog.scalar("SELECT ModifiedTime FROM IdxSIDBMaintenanceStatus WHERE SubStoreId = 71"), 1);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].subStoreId, 72);
    EXPECT_EQ(changed[1].status, 9);
    ASSERT_EQ(stores.SetMaintenanceStatus(81, true, true, 5, &tran, changed), 0);
    ASSERT_EQ(changed.size(), 4u);
    EXPECT_EQ(changed[2].storeId, 3);
    EXPECT_EQ(changed[3].storeId, 8);
    EXPECT_EQ(status(71), 9);
    EXPECT_EQ(status(81), 5);
    EXPECT_EQ(status(811) + status(7), 0);

    // A status that cannot be written fails the call with its code and is reported nowhere.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON IdxSIDBMaintenanceStatus"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    changed.clear();
    const int rc = stores.SetMaintenanceStatus(811, true, true, 6, &tran, changed);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(stores.getErrorCode(), rc);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(status(811), 0);
}

// Store 99's row of a substore id 71 keeps its status whatever store 7's does.
TEST_F(DedupStoreMaintenance, ClearedWhereItHoldsTheStatus) {
    ASSERT_EQ(catalog.exec("INSERT INTO IdxSIDBMaintenanceStatus (SIDBStoreId, SubStoreId, Status) VALUES (99, 71, 9)"),
              0);
    const auto statusIn = [this](int store) {
        return catalog.scalar("SELECT COALESCE(MAX(Status), 0) FROM IdxSIDBMaintenanceStatus WHERE SubStoreId = 71"
                              " AND SIDBStoreId = " + std::to_string(store));
    };
    std::vector<MMDDBSetMaintenanceStatus_t> changed;
    ASSERT_EQ(stores.SetMaintenanceStatus(7, false, true, 9, &tran, changed), 0);
    ASSERT_EQ(stores.SetMaintenanceStatus(72, true, true, 4, &tran, changed), 0);
    changed.clear();
    ASSERT_EQ(stores.SetMaintenanceStatus(7, false, false, 9, &tran, changed), 0);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].subStoreId, 71);
    EXPECT_EQ(statusIn(7), 0);
    EXPECT_EQ(statusIn(99), 9);
    EXPECT_EQ(status(72), 4);

    // One substore cleared: the others of its store keep the status.
    ASSERT_EQ(stores.SetMaintenanceStatus(7, false, true, 9, &tran, changed), 0);
    ASSERT_EQ(stores.SetMaintenanceStatus(71, true, false, 9, &tran, changed), 0);
    EXPECT_EQ(statusIn(7), 0);
    EXPECT_EQ(statusIn(99), 9);
    EXPECT_EQ(status(72), 9);
}

}  // namespace
