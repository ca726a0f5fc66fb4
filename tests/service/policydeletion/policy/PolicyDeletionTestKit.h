#pragma once
// Storage policy "Gold" made by the creation functions, with its primary copy
// (the policy's default copy) and a secondary copy, an in-process service
// object and a capture of its log and events.
#include <gtest/gtest.h>

#include <string>

#include "catalog/bodies/policies/PolicyDeletionVerdict.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "service/policycreation/CopyCreationRecords.h"
#include "service/policycreation/PolicyRowRecords.h"
#include "service/policydeletion/DeletionRecords.h"
#include "tests/keys/KeysTestKit.h"

namespace policydeletiontest {


class PolicyDeletionTest : public zk::test::KeysTest {
public:  // the cases of table-driven tests arrange the catalogue through these
    void SetUp() override {
        KeysTest::SetUp();
        zk::seams::setWallClock([] { return 1800000000LL; });
        addProvider(1, 1, 3, 256, "NULL", "builtin");
        CreateArchGroupArgs_t policy;
        policy.name = "Gold";
        CreateArchGroupRet_t made;
        ASSERT_EQ(hx.createArchGroup(&policy, &made), 0);
        m_policy = static_cast<int>(made.archGroupId);
        // The copies' ids start above the policy's type, so that a read that takes one for the other shows.
        sql("INSERT INTO archGroupCopy (id, archGroupId) VALUES (40, 0); DELETE FROM archGroupCopy WHERE id = 40");
        m_primary = copy("Primary");
        m_secondary = copy("Secondary");
        sql("UPDATE archGroup SET defaultCopy = " + std::to_string(m_primary));
        log.clear();
    }

    int copy(const std::string& name) {
        CreateArchGroupCopyArgs_t args;
        args.archGroupId = static_cast<uint64_t>(m_policy);
        args.copyName = name;
        CreateArchGroupCopyRet_t ret;
        EXPECT_EQ(hx.createArchGroupCopy(&args, &ret, "", false), 0u) << name;
        return static_cast<int>(ret.archCopyId);
    }

    long long count(const std::string& tableAndWhere) {
        return catalog.scalar("SELECT COUNT(*) FROM " + tableAndWhere);
    }
    long long copyRows(int copyId) { return count("archGroupCopy WHERE id = " + std::to_string(copyId)); }
    long long policyRows() { return count("archGroup WHERE id = " + std::to_string(m_policy)); }

    DeleteArchGroupCopyArgs_t args(int copyId, DBtran* tran = nullptr) const {
        DeleteArchGroupCopyArgs_t a;
        a.archGroupId = m_policy;
        a.archCopyId = copyId;
        a.tran = tran;
        return a;
    }
    int check(int copyId, DeleteArchGroupCopyRet_t& ret) {
        auto a = args(copyId);
        return hx.canDeletePolicyOrCopy(&a, &ret);
    }
    int deleteCopy(int copyId, DeleteArchGroupCopyRet_t& ret, DBtran* tran = nullptr) {
        auto a = args(copyId, tran);
        return hx.deleteCopy(&a, &ret);
    }
    int deletePolicy(DeleteArchGroupCopyRet_t& ret, DBtran* tran = nullptr) {
        auto a = args(0, tran);
        return hx.deletePolicy(&a, &ret, 0);
    }

    // A running backup job of the policy, writing its data there.
    void runningBackup(int jobId) {
        const std::string id = std::to_string(jobId);
        sql("INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (" + id + ", 2, 4, 1)");
        sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (" + id + ", 2, " +
            std::to_string(m_policy) + ")");
    }

    ArchiveManagerHX hx{nullptr};
    zk::log::Capture log;
    int m_policy = 0;
    int m_primary = 0;
    int m_secondary = 0;
};

}  // namespace policydeletiontest
