// Storage policies cloned with their copies: the clone's copies get key pairs
// of their own; a taken name, a failed clone or a failed pair keeps nothing.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "service/policycreation/PolicyRowRecords.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;
using zk::test::KeyRow;

// Policy 10 "Gold" of the key fixture: copies 100 (default, with a pair and a
// retention rule of 30 days) and 101 (with a pair, copying from 100), snapshot
// copy 102 (its default snapshot copy) and copy 103, tied to global policy 11.
class ArchGroupClone : public zk::test::MasterKeysTest {
protected:
    void SetUp() override {
        MasterKeysTest::SetUp();
        ASSERT_EQ(catalog.exec("UPDATE archGroup SET name = 'Gold', defaultSnapCopy = 102 WHERE id = 10;"
                               "UPDATE archGroup SET name = 'Global' WHERE id = 11;"
                               "UPDATE archGroupCopy SET name = 'copy' || id, copy = id - 99 WHERE archGroupId = 10;"
                               "UPDATE archGroupCopy SET sourceCopyId = 100 WHERE id = 101;"
                               "INSERT INTO archAgingRule (copyId, retentionDays) VALUES (100, 30);"),
                  0);
        ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
        ASSERT_EQ(hx.setRsaPairForCopy(101, "", nullptr), 0u);
        log.clear();
    }

    int clone(const std::string& name, CloneArchGroupRet_t* ret, DBtran* tran = nullptr, int policy = 10) {
        CloneArchGroupArgs_t args;
        args.archGroupId = policy;
        args.name = name;
        args.tran = tran;
        return hx.cloneArchGroup(&args, ret);
    }
    // The clone's copy of a copy of policy 10 (its copy number is kept).
    long long cloneOf(int copyId, int cloneId) {
        return catalog.scalar("SELECT C.id FROM archGroupCopy C JOIN archGroupCopy S ON S.copy = C.copy "
                              "WHERE S.id = " + std::to_string(copyId) + " AND C.archGroupId = " +
                              std::to_string(cloneId));
    }
    std::vector<std::string> columnsOf(const std::string& table) {
        std::vector<std::string> columns;
        std::istringstream list(catalog.text("SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "')"));
        for (std::string column; std::getline(list, column, ',');) columns.push_back(column);
        return columns;
    }
    // Every column of the row but those kept gets a value that no other
    // column holds (its place plus base), so that a value that lands in its
    // neighbour's column shows.
    void giveDistinctValues(const std::string& table, const std::string& key, long long row,
                            const std::set<std::string>& kept, int base) {
        std::string set;
        const std::vector<std::string> columns = columnsOf(table);
        for (size_t place = 0; place < columns.size(); ++place)
            if (!kept.count(columns[place]))
                set += (set.empty() ? "" : ", ") + columns[place] + " = " + std::to_string(base + place);
        ASSERT_EQ(catalog.exec("UPDATE " + table + " SET " + set + " WHERE " + key + " = " + std::to_string(row)), 0);
    }
    // The clone's row holds the source row's value in every column but those the clone sets itself.
    void expectSameRow(const std::string& table, const std::string& key, long long source, long long clone,
                       const std::set<std::string>& own) {
        const auto value = [&](const std::string& column, long long row) {
            return catalog.text("SELECT quote(" + column + ") FROM " + table + " WHERE " + key + " = " +
                                std::to_string(row));
        };
        for (const auto& column : columnsOf(table))
            if (!own.count(column)) EXPECT_EQ(value(column, clone), value(column, source)) << table << "." << column;
    }
    long long policyCount() { return catalog.scalar("SELECT COUNT(*) FROM archGroup"); }

    ArchiveManagerHX hx{nullptr};
};

// The policy came from deployment 3, and its copy 101 writes to store 77 with a
// sealing task of its own: the clone and its copies are this deployment's and
// start without them.
TEST_F(ArchGroupClone, CloneHasTheCopiesWithKeyPairsOfTheirOwn) {
    ASSERT_EQ(catalog.exec("UPDATE archGroup SET origQDquadrelID = 3, origQDarchGroupId = 4 WHERE id = 10;"
                           "UPDATE archGroupCopy SET SIDBStoreId = 77, sealStoreTaskId = 5, origQDquadrelID = 3,"
                           " origQDarchCopyId = 9 WHERE id = 101"),
              0);
    CloneArchGroupRet_t ret;
    ASSERT_EQ(clone("Gold 2", &ret), 0);
    const int id = ret.newArchGroupId;
    ASSERT_GT(id, 12);
    EXPECT_EQ(catalog.text("SELECT name FROM archGroup WHERE id = " + std::to_string(id)), "Gold 2");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archGroupCopy WHERE archGroupId = " + std::to_string(id)), 4);
    const long long primary = cloneOf(100, id), second = cloneOf(101, id);
    // The clone's copies take their ids in the order of the policy's copies.
    EXPECT_LT(primary, second);
    EXPECT_LT(second, cloneOf(102, id));
    EXPECT_LT(cloneOf(102, id), cloneOf(103, id));
    EXPECT_EQ(catalog.scalar("SELECT defaultCopy FROM archGroup WHERE id = " + std::to_string(id)), primary);
    EXPECT_EQ(catalog.scalar("SELECT defaultSnapCopy FROM archGroup WHERE id = " + std::to_string(id)), cloneOf(102, id));
    EXPECT_EQ(catalog.scalar("SELECT sourceCopyId FROM archGroupCopy WHERE id = " + std::to_string(second)), primary);
    EXPECT_EQ(catalog.scalar("SELECT origQDquadrelID + origQDarchGroupId FROM archGroup WHERE id = " +
                             std::to_string(id)),
              0);
    EXPECT_EQ(catalog.scalar("SELECT SIDBStoreId + sealStoreTaskId + origQDquadrelID + origQDarchCopyId FROM"
                             " archGroupCopy WHERE id = " + std::to_string(second)),
              0);
    EXPECT_EQ(catalog.scalar("SELECT retentionDays FROM archAgingRule WHERE copyId = " + std::to_string(primary)), 30);
    EXPECT_EQ(catalog.scalar("SELECT globalPolicyId FROM archCopyToGlobalPolicy WHERE copyId = " +
                             std::to_string(cloneOf(103, id))),
              11);

    for (const auto& [source, copy] : {std::pair<int, long long>{100, primary}, {101, second}}) {
        const KeyRow made = copyKeys(static_cast<int>(copy));
        ASSERT_TRUE(made.found) << copy;
        EXPECT_EQ(made.keyProviderId, 1);
        EXPECT_NE(made.privateKey, copyKeys(source).privateKey);
        EXPECT_TRUE(pairWorks(made, static_cast<int>(copy), kEntityCopy)) << copy;
    }
    // The snapshot copy and the copy tied to the global policy keep no pair.
    EXPECT_FALSE(copyKeys(static_cast<int>(cloneOf(102, id))).found);
    EXPECT_FALSE(copyKeys(static_cast<int>(cloneOf(103, id))).found);

    // A clone without a result record, of a policy whose copies keep no pair.
    ASSERT_EQ(clone("Global 2", nullptr, nullptr, 11), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchCopyEncProperties E JOIN archGroupCopy C ON C.id = E.CopyId "
                             "JOIN archGroup G ON G.id = C.archGroupId WHERE G.name = 'Global 2'"),
              0);
}

// The policy, its copy 103 and the retention rule of copy 100 hold a value of
// their own in every column: the clone holds each in the same column, but for
// the columns the clone gives values of its own.
TEST_F(ArchGroupClone, TheCloneKeepsEveryValueOfThePolicyItsCopiesAndTheirRules) {
    giveDistinctValues("archGroup", "id", 10, {"id", "name", "defaultCopy", "defaultSnapCopy"}, 1000);
    giveDistinctValues("archGroupCopy", "id", 103, {"id", "archGroupId", "copy", "name"}, 2000);
    giveDistinctValues("archAgingRule", "copyId", 100, {"copyId", "quadrelId"}, 3000);
    CloneArchGroupRet_t ret;
    ASSERT_EQ(clone("Gold 2", &ret), 0);
    const int id = ret.newArchGroupId;
    expectSameRow("archGroup", "id", 10, id,
                  {"id", "name", "defaultCopy", "defaultSnapCopy", "origQDquadrelID", "origQDarchGroupId"});
    expectSameRow("archGroupCopy", "id", 103, cloneOf(103, id),
                  {"id", "archGroupId", "origQDquadrelID", "origQDarchCopyId", "SIDBStoreId", "sealStoreTaskId"});
    EXPECT_EQ(catalog.scalar("SELECT archGroupId FROM archGroupCopy WHERE id = " + std::to_string(cloneOf(103, id))), id);
    expectSameRow("archAgingRule", "copyId", 100, cloneOf(100, id), {"copyId"});
}

TEST_F(ArchGroupClone, FailuresKeepNoClone) {
    const long long policies = policyCount();
    CloneArchGroupRet_t ret;
    EXPECT_EQ(clone("Global", &ret), 7);
    EXPECT_TRUE(log.contains("Duplicate archive group name [Global] detected."));

    EXPECT_EQ(clone("Nothing", &ret, nullptr, 99), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::cloneArchGroup failed to clone archGroup [99]: "));

    injectNext(Point::Call, 2001, "archGroupClone");
    EXPECT_EQ(clone("Gold 3", &ret), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::cloneArchGroup failed to clone archGroup [10]: "));

    injectNext(Point::Start, 1025);
    EXPECT_EQ(clone("Gold 3", &ret), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::cloneArchGroup() - "));

    // The clone's copies that hold key pairs cannot be listed.
    zk::db::faults::injectAfter(Point::Fetch, 2, 2011);
    EXPECT_EQ(clone("Gold 3", &ret), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::cloneArchGroup failed to get encryption properties for cloned copies from "
                             "stroage policy [10]: injected fault at fetch"));

    // The second copy's pair fails: the clone and the first pair go with the rollback.
    ret.newArchGroupId = 0;
    zk::db::faults::injectAfter(Point::Call, 1, 2001, "archCopyEncryptionInfo");
    EXPECT_EQ(clone("Gold 3", &ret), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::cloneArchGroup failed to generate RSA key pair for cloned copy ["));
    EXPECT_TRUE(log.contains("] from stroage policy [10]. ErrorCode [2]."));
    EXPECT_GT(ret.newArchGroupId, 12);

    injectNext(Point::Commit, 1025);
    EXPECT_EQ(clone("Gold 3", &ret), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::cloneArchGroup() - [1025, "));

    EXPECT_EQ(policyCount(), policies);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archGroupCopy WHERE archGroupId > 12"), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM ArchCopyEncProperties"), 2);
}

TEST_F(ArchGroupClone, CallersTransactionKeepsTheCloneUntilItEnds) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CloneArchGroupRet_t ret;
    ASSERT_EQ(clone("Gold 2", &ret, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(clone("Gold 2", &ret, &tran), 7);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archGroup WHERE name = 'Gold 2'"), 0);
}

}  // namespace
