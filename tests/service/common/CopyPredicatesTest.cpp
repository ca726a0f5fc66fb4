/*
 * Checks the questions the service answers about storage policy copies, deduplication stores and a
 * client's running jobs. Some predicates judge a copy record built in memory, others take ids and
 * read the rows that each fixture adds after the common set-up. Answers come as a plain bool, as
 * 1, 0 or -1, or as a status with the answer in a bool argument. Many tests set that argument to
 * the opposite value first, to tell a written answer from one left over.
 */
#include <string>

#include "Db/Tbl/archGroupCopy.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Equals 268435456, the dedupeFlags of copies 301 and 311 in the rows below.
constexpr int kGlobalDedupe = 0x10000000;

// Builds the record without writing a row; with the defaults it is an ordinary copy. extendedFlags
// comes before flags, and both are bit sets, so swapped arguments would compile unnoticed.
ArchGroupCopy_t copyRecord(int archGroupId, int encType, int dedupeFlags = 0, long long extendedFlags = 0,
                           int flags = 0, int isSnapCopy = 0) {
    ArchGroupCopy_t copy;
    copy.archGroupId = archGroupId;
    copy.encType = encType;
    copy.dedupeFlags = dedupeFlags;
    copy.extendedFlags = extendedFlags;
    copy.flags = flags;
    copy.isSnapCopy = isSnapCopy;
    return copy;
}

// Policy 10: primary 101 (encrypted, dedup), 102 (encrypted, silo). Global
// policy 30 (copy 301); policy 40 copies: 401 primary, 402 secondary, 403
// snapshot; 402 and 403 use global policy 30, global policy 31 only has 403.
class CopyPredicatesTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // The flags are decimal here and hexadecimal in the tests: 262144 is 0x40000 (dedup),
        // 2097152 is 0x200000 (silo), 4194304 is 0x400000 and 8388608 is 0x800000. A policy's
        // defaultCopy names its primary copy.
        sql("INSERT INTO archGroup (id, defaultCopy) VALUES (10, 101), (30, 301), (31, 311), (40, 401);"
            "INSERT INTO archGroupCopy (id, archGroupId, encType, dedupeFlags, flags, isSnapCopy) VALUES "
            "(101, 10, 1, 262144, 0, 0), (102, 10, 1, 2097152, 0, 0), (301, 30, 1, 268435456, 4194304, 0),"
            "(311, 31, 1, 268435456, 8388608, 0), (401, 40, 0, 0, 0, 0), (402, 40, 0, 0, 0, 0), (403, 40, 0, 0, 0, 1);"
            "INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (401, 30), (402, 30), (403, 31);");
    }
};

TEST_F(CopyPredicatesTest, EncryptionOfOrdinaryCopies) {
    // encType is 0 while the flags that count for global policies are set, which shows that they
    // do not switch on encryption for an ordinary copy.
    const ArchGroupCopy_t plain = copyRecord(10, 0, 0, 0x40000, 0x400000);
    const ArchGroupCopy_t encrypted = copyRecord(10, 1);
    EXPECT_FALSE(hx.isDataEncEnabledForCopyInfo(&plain, true));
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&plain, false, nullptr));
    EXPECT_TRUE(hx.isDataEncEnabledForCopyInfo(&encrypted, true));
    // For an ordinary encrypted copy the second argument decides which kind of encryption applies:
    // true gives data encryption, false auxiliary-copy encryption. This fits the answers by id
    // further down, where primary copy 101 gets false and copy 102 true.
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&encrypted, true, nullptr));
    EXPECT_FALSE(hx.isDataEncEnabledForCopyInfo(&encrypted, false));
    EXPECT_TRUE(hx.isAuxCopyEncEnabledForCopyInfo(&encrypted, false, nullptr));
    // Even with encType 1 and the argument false, a snapshot copy has no auxiliary-copy
    // encryption.
    const ArchGroupCopy_t snapshot = copyRecord(10, 1, 0, 0, 0, 1);
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&snapshot, false, nullptr));
    // Dedup flag 0x1 makes no copy one of a global policy.
    const ArchGroupCopy_t lowDedupeBit = copyRecord(10, 1, 0x1);
    EXPECT_TRUE(hx.isDataEncEnabledForCopyInfo(&lowDedupeBit, true));
}

TEST_F(CopyPredicatesTest, EncryptionOfGlobalPolicyCopies) {
    // Data encryption of a global policy's copy follows its extended flag.
    const ArchGroupCopy_t withData = copyRecord(30, 1, kGlobalDedupe, 0x40000);
    const ArchGroupCopy_t withoutData = copyRecord(30, 1, 0, 0x1000);
    // The second argument is set against the expected answer in both lines, so only the extended
    // flag 0x40000 can explain the results.
    EXPECT_TRUE(hx.isDataEncEnabledForCopyInfo(&withData, false));
    EXPECT_FALSE(hx.isDataEncEnabledForCopyInfo(&withoutData, true));
    // Auxiliary-copy encryption needs a flag and a dependent secondary copy.
    const ArchGroupCopy_t noFlag = copyRecord(30, 1, kGlobalDedupe);
    // Flag 0x400000 alone would not be enough: policy 30 also has the dependent secondary copy
    // 402. Policy 31 below has a flag too, but just the snapshot copy 403.
    const ArchGroupCopy_t dependents = copyRecord(30, 1, kGlobalDedupe, 0, 0x400000);
    const ArchGroupCopy_t onlySnapshot = copyRecord(31, 1, 0, 0x1, 0x800000);
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&noFlag, false, nullptr));
    EXPECT_TRUE(hx.isAuxCopyEncEnabledForCopyInfo(&dependents, true, nullptr));
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&onlySnapshot, false, nullptr));
    // Flag 0x1 is none of the encryption flags, extended or not.
    const ArchGroupCopy_t lowExtendedBit = copyRecord(30, 1, 0, 0x1);
    const ArchGroupCopy_t lowFlagBit = copyRecord(30, 1, kGlobalDedupe, 0, 0x1);
    // An ordinary copy with encType 1 and true would answer true, so false here shows that the
    // record is judged by the global policy's rule.
    EXPECT_FALSE(hx.isDataEncEnabledForCopyInfo(&lowExtendedBit, true));
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&lowFlagBit, true, nullptr));
    // The dependents are looked up in the database, and a plain bool has no value for an error, so
    // a failed read comes out as false.
    injectFetchFault();
    EXPECT_FALSE(hx.isAuxCopyEncEnabledForCopyInfo(&dependents, true, nullptr));
}

TEST_F(CopyPredicatesTest, AuxCopyEncryptionByCopyId) {
    bool enabled = true;
    EXPECT_EQ(hx.isAuxCopyEncEnabledForCopy(101, enabled, nullptr), 0);
    EXPECT_FALSE(enabled);
    EXPECT_EQ(hx.isAuxCopyEncEnabledForCopy(102, enabled, nullptr), 0);
    EXPECT_TRUE(enabled);
    // 301 is the primary copy of policy 30 and would get false as an ordinary copy; as a global
    // policy's copy with a dependent it gets true.
    EXPECT_EQ(hx.isAuxCopyEncEnabledForCopy(301, enabled, nullptr), 0);
    EXPECT_TRUE(enabled);
    enabled = false;
    EXPECT_EQ(hx.isAuxCopyEncEnabledForCopy(999, enabled, nullptr), 0x10000001);
    EXPECT_FALSE(enabled);
    // The row of copy 102 stays, so the copy is found and the read of its policy is what fails.
    sql("DELETE FROM archGroup WHERE id = 10");
    EXPECT_EQ(hx.isAuxCopyEncEnabledForCopy(102, enabled, nullptr), 0x10000001);
    EXPECT_TRUE(capture.contains("Error retrieving storage policy record in ArMgrHX::isAuxCopyEncEnabledForCopy()"));
}

TEST_F(CopyPredicatesTest, DependentSecondaryCopies) {
    bool has = false;
    EXPECT_EQ(hx.hasDependentSecondaryCopies(30, has, nullptr), 0);
    EXPECT_TRUE(has);  // 402; 401 is the primary copy of its policy
    // has is still true from policy 30, so false here is an answer written by this call.
    EXPECT_EQ(hx.hasDependentSecondaryCopies(31, has, nullptr), 0);
    EXPECT_FALSE(has);  // only the snapshot copy 403
    // Global policy 32 is used by primary copy 101 alone.
    sql("INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (101, 32)");
    EXPECT_EQ(hx.hasDependentSecondaryCopies(32, has, nullptr), 0);
    EXPECT_FALSE(has);
    injectFetchFault(2011);
    EXPECT_EQ(hx.hasDependentSecondaryCopies(30, has, nullptr), 2011);
    EXPECT_FALSE(has);
}

TEST_F(CopyPredicatesTest, DedupAndSilo) {
    // Copy 0 asks about the policy as a whole, and one matching copy is enough: 101 gives policy
    // 10 its dedup answer and 102 its silo answer. With a copy id given, that copy alone counts.
    EXPECT_EQ(hx.isSingleInstanceEnabled(10, 0, nullptr), 1);
    EXPECT_EQ(hx.isSingleInstanceEnabled(40, 0, nullptr), 0);
    EXPECT_EQ(hx.isSingleInstanceEnabled(999, 101, nullptr), 1);  // the copy alone decides
    EXPECT_EQ(hx.isSingleInstanceEnabled(10, 102, nullptr), 0);
    // A copy that does not exist answers 0, not -1; the failed fetch at the end of the test is
    // what gives -1.
    EXPECT_EQ(hx.isSingleInstanceEnabled(10, 999, nullptr), 0);
    EXPECT_EQ(hx.isSILOEnabled(10, 0, nullptr), 1);
    EXPECT_EQ(hx.isSILOEnabled(10, 101, nullptr), 0);
    sql("INSERT INTO archGroupCopy (id, archGroupId, dedupeFlags) VALUES (104, 10, 1)");
    EXPECT_EQ(hx.isSILOEnabled(10, 104, nullptr), 0);  // dedup flag 0x1 is not silo archiving
    injectFetchFault();
    EXPECT_EQ(hx.isSILOEnabled(10, 0, nullptr), -1);
    EXPECT_TRUE(capture.contains("Error retrieving Copy record in ArMgrHX::isSILOEnabled()"));
}

// Copies 101 and 103 share the corrupted store 1 and differ only in the link's flags. Store 4 has
// no sub-store at all. Store 3 has two on different clients, which shows which of them is looked
// at.
class DedupStoreTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Store 1: corrupted sub-store; store 2: healthy, used by copy 102 (flag 4);
        // store 3: old media agent 9 (release 14), sub-store version as the case sets.
        sql("INSERT INTO IdxSIDBStore (SIDBStoreId, QuadrelId) VALUES (1, 2), (2, 2), (3, 2), (4, 2);"
            "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId, Status, ClientId, Version) VALUES "
            "(1, 11, 2, 1, 8, 1), (2, 21, 2, 0, 8, 1), (3, 31, 2, 0, 9, 1), (3, 32, 2, 0, 8, 2);"
            "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId, flags) VALUES (101, 1, 2, 4),"
            "(102, 2, 2, 4), (103, 1, 2, 0);"
            "INSERT INTO APP_Client (id, name, releaseId) VALUES (8, 'ma8', 15), (9, 'ma9', 14);");
    }
};

TEST_F(DedupStoreTest, CorruptedByStoreOrCopy) {
    bool corrupted = false;
    EXPECT_EQ(hx.isDedupeDBCorrupted(1, 0, corrupted, nullptr), 0);
    EXPECT_TRUE(corrupted);
    // Copy 101 belongs to the corrupted store 1, so false proves that a given store id goes before
    // the copy. Only with store 0 is the copy's own store looked up.
    EXPECT_EQ(hx.isDedupeDBCorrupted(2, 101, corrupted, nullptr), 0);  // the store decides
    EXPECT_FALSE(corrupted);
    EXPECT_EQ(hx.isDedupeDBCorrupted(0, 101, corrupted, nullptr), 0);
    EXPECT_TRUE(corrupted);
    EXPECT_EQ(hx.isDedupeDBCorrupted(0, 102, corrupted, nullptr), 0);  // its store 2 is healthy
    EXPECT_FALSE(corrupted);
    // A copy without a link of flag 4 leads to no store, which counts as not corrupted and not as
    // an error.
    EXPECT_EQ(hx.isDedupeDBCorrupted(0, 103, corrupted, nullptr), 0);  // store link without flag 4
    EXPECT_FALSE(corrupted);
    sql("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId, flags) VALUES (104, 1, 2, 1)");
    EXPECT_EQ(hx.isDedupeDBCorrupted(0, 104, corrupted, nullptr), 0);  // flag 1 of the link is not flag 4
    EXPECT_FALSE(corrupted);
    corrupted = true;
    EXPECT_EQ(hx.isDedupeDBCorrupted(0, 0, corrupted, nullptr), -1);  // nothing to ask about
    EXPECT_TRUE(corrupted);
    injectFetchFault();
    EXPECT_EQ(hx.isDedupeDBCorrupted(1, 0, corrupted, nullptr), -1);
}

// Either a newer client release or a newer sub-store version is enough: release 15 with version 1
// passes, release 14 with version 2 passes, release 14 with version 1 does not.
TEST_F(DedupStoreTest, StoreVersionForReadless) {
    bool valid = true;
    // Store 0 is a valid question with the answer false, unlike the unknown store 99 in the next
    // test, which gives -1.
    EXPECT_EQ(hx.isValidStoreVersionForReadless(0, valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_EQ(hx.isValidStoreVersionForReadless(1, valid), 0);  // release 15, version 1
    EXPECT_TRUE(valid);
    // Sub-store 32 would pass with release 15 and version 2, so false shows that 31 alone decides.
    // That is why the update below changes only 31.
    EXPECT_EQ(hx.isValidStoreVersionForReadless(3, valid), 0);  // first sub-store: release 14, version 1
    EXPECT_FALSE(valid);
    sql("UPDATE IdxSIDBSubStore SET Version = 2 WHERE SubStoreId = 31");
    EXPECT_EQ(hx.isValidStoreVersionForReadless(3, valid), 0);
    EXPECT_TRUE(valid);
}

// The lookup goes from the store to its sub-stores and then to the client of the first one. Each
// step has its own failure here, with -1 and its own log line.
TEST_F(DedupStoreTest, StoreVersionFailures) {
    bool valid = true;
    EXPECT_EQ(hx.isValidStoreVersionForReadless(99, valid), -1);
    // valid went in as true, so this output is set to false even on failure, whereas
    // isDedupeDBCorrupted() above leaves its output alone when asked about nothing.
    EXPECT_FALSE(valid);
    EXPECT_TRUE(capture.contains("Failed to get sidbstore info for storeId [99], due to error [100:"));
    EXPECT_EQ(hx.isValidStoreVersionForReadless(4, valid), -1);
    EXPECT_TRUE(capture.contains("No substores found for the store[4] quadrelId[2]"));
    sql("DELETE FROM APP_Client WHERE id = 9");
    EXPECT_EQ(hx.isValidStoreVersionForReadless(3, valid), -1);
    EXPECT_TRUE(capture.contains("Failed to get the clientInfo for clientId[9]"));
    // The store is read, its sub-stores cannot be.
    capture.clear();
    // Renaming the table lets the read of the store succeed and fails the next one; a fault at the
    // next fetch would already hit the store.
    sql("ALTER TABLE IdxSIDBSubStore RENAME TO unread");
    EXPECT_EQ(hx.isValidStoreVersionForReadless(3, valid), -1);
    sql("ALTER TABLE unread RENAME TO IdxSIDBSubStore");
    EXPECT_FALSE(valid);
    EXPECT_TRUE(capture.contains("Failed to get sidbstore info for storeId [3], due to error ["));
}

// Client 'busy' runs job 500, and job 501 in deployment 3; job 501 of
// deployment 2, client 'idle''s, does not run.
class ArchiverJobTest : public commontest::CommonTest {
protected:
    // Job 501 exists in deployments 2 and 3 with different states and clients. Matching on the job
    // id alone would give 'idle' the running state of deployment 3's job, so the deployment must
    // be matched as well.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO APP_Client (id, name) VALUES (3, 'busy'), (4, 'idle');"
            "INSERT INTO APP_Application (id, clientId) VALUES (30, 3), (40, 4);"
            "INSERT INTO JMJobInfo (jobId, quadrelId, state) VALUES (500, 2, 1), (501, 2, 0), (501, 3, 1);"
            "INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId) VALUES (500, 2, 30), (501, 2, 40),"
            " (501, 3, 30);");
    }
};

// The return value tells whether the procedure could be asked, and has carries its answer, so has
// means something only after true.
TEST_F(ArchiverJobTest, AnswersWhenTheProcedureAnswers) {
    bool has = false;
    std::string busy = "busy", idle = "idle";
    EXPECT_TRUE(hx.archiveJobExistanceCheck(busy, has));
    EXPECT_TRUE(has);
    EXPECT_TRUE(hx.archiveJobExistanceCheck(idle, has));
    EXPECT_FALSE(has);
    has = true;
    // The fault names the procedure whose call is to fail. has is true beforehand and must not be
    // cleared by the failure.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "MMIsEntityHasArchiverJob");
    EXPECT_FALSE(hx.archiveJobExistanceCheck(busy, has));
    EXPECT_TRUE(has);
}

}  // namespace
