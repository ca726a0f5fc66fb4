// The copies that a media refresh job works on: the transitive copy of its
// copy, or every media-refresh copy of the policy with its transitive copy,
// and the error rows of a job that cannot run.
#include <gtest/gtest.h>

#include <string>

#include "chunkhandlers/replicate/ReplicateCopyProperties.h"
#include "tests/chunkhandlers/CopyPropertyFields.h"
#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"
#include "tests/support/RecordText.h"

namespace refreshtest {
namespace {

constexpr int kOtherCopy = 20;

class CopyPropertiesTest : public RefreshTest {
protected:
    CopyPropertiesTest() {
        refreshCopy(13, 14);
        copy(kOtherCopy, kSyncCopy, kPrimary);  // copies without media refresh
    }
};

TEST_F(CopyPropertiesTest, AJobGetsItsCopiesOrWhyItCannotRun) {
    struct Case {
        const char* name;
        const char* inactiveCopies;  // ids to make inactive
        int copyId;
        const char* rows;
    };
    const Case cases[] = {
        {"the transitive copy of the job's copy", "0", kTransitiveCopy, "0:12:11:5"},
        {"every media-refresh copy and transitive copy of the policy", "0", 0,
         "0:11:10:1,0:12:11:5,0:13:10:1,0:14:13:5"},
        {"inactive copies of the policy are left out", "11, 12", 0, "0:13:10:1,0:14:13:5"},
        {"an inactive copy", "12", kTransitiveCopy, "1:12"},
        {"no active copy in the policy", "11, 12, 13, 14", 0, "1:0"},
        {"a copy that is gone", "0", 99, "2:99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE archGroupCopy SET isActive = CASE WHEN id IN (" + std::string(c.inactiveCopies) +
             ") THEN 0 ELSE 1 END");
        EXPECT_EQ(copyProperties(c.copyId), c.rows);
    }
}

// A copy's source is named by its id, the lowest id 1 included; a copy
// without one names the primary. No copy carries a copied-marks time or a
// network-attached kind.
TEST_F(CopyPropertiesTest, EachCopyNamesItsSourceAndNoMarkTimeOrNasKind) {
    refreshCopy(1, 15);
    EXPECT_EQ(copyProperties(15), "0:15:1:5");
    copy(16, kSyncCopy);
    EXPECT_EQ(copyProperties(16), "0:16:10:1");

    // Copy 15's row whole, each of its settings and its policy's flags told apart.
    exec("UPDATE archGroup SET flags = 3 WHERE id = " + std::to_string(kPolicy) + ";"
         "UPDATE archGroupCopy SET name = 'Refreshed', startTime = 4, flags = 13, extendedFlags = 6, delayedDays = 8,"
         " maxMultiplex = 9, dedupeFlags = 10, encType = 11, encKeyLen = 12 WHERE id = 15");
    ArchGetMediaRefreshCopyProperties procedure(nullptr);
    procedure.setValues(15, kPolicy);
    ASSERT_EQ(getOneRow(procedure, false, -1, 0), 0);
    EXPECT_EQ(zk::test::recordText(zkfam::ArchGetMediaRefreshCopyProperties_family, *procedure.getDataPtr()),
              "errorCode=0 id=15 policyName='SP1' copyName='Refreshed' archGroupId=1 srcCopyId=1 copyStartTime=4"
              " copyType=5 spFlags=3 copyFlags=13 copyFlagsExt=6 copyLevel=15 deferredDays=8 markCopiedTime=0"
              " maxMultiplex=9 dedupeFlags=10 encType=11 encKeyLen=12 isSnapCopy=0 isMirrorCopy=0 isNasCopy=0"
              " isActive=1");
}

// The handler's entry of a copy takes each property from its own column.
TEST_F(CopyPropertiesTest, EachPropertyOfACopyComesFromItsOwnColumn) {
    exec("UPDATE archGroup SET flags = " + std::to_string(chunkhandlertest::kDistinctPolicyFlags));
    exec(chunkhandlertest::distinctCopyProperties(kTransitiveCopy, 262144));
    ArchGetMediaRefreshCopyProperties procedure(nullptr);
    procedure.setValues(kTransitiveCopy, kPolicy);
    ASSERT_EQ(getOneRow(procedure, false, -1, 0), 0);
    const auto copy = amhx::chunkhandlers::policyCopyInfo(*procedure.getDataPtr());
    chunkhandlertest::expectDistinctProperties(copy, 262144);
    EXPECT_EQ(copy.srcCopyId, kSourceCopy);
}

TEST_F(CopyPropertiesTest, ACopyOfAnotherPolicyIsGone) {
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 0)");
    EXPECT_EQ(copyProperties(kTransitiveCopy, 2), "2:12");
    // A policy that does not exist has no active copy.
    EXPECT_EQ(copyProperties(0, 77), "1:0");
}

}  // namespace
}  // namespace refreshtest
