// The job set-up of a synthetic-full job: its destination copy, its source
// copies, and which attempts populate.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/CopyPropertyFields.h"
#include "tests/chunkhandlers/sfsetup/SFSetupKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace sftest {
namespace {

// A set-up takes the job's destination from its target copy list and falls back to the policy's
// default copy only when the list names no copy at all.
TEST_F(SFSetupTest, TheDestinationIsTheFirstTargetCopyElseThePolicysDefault) {
    // Colons separate the copies and empty parts are skipped, so "::12:" gives 12. The first part
    // that is not empty decides: "x4:5" gives 0, as its text does not start with a number, and the
    // 5 behind it is not tried. An absent list, ":" and "" leave nothing to read and give the
    // default copy.
    struct Case {
        std::optional<std::string> targets;
        int destination;
    } const cases[] = {{"7:9", 7},      {":5", 5},     {"::12:", 12},
                       {" -3", -3},     {"x4:5", 0},   {std::nullopt, kPrimary},
                       {":", kPrimary}, {"", kPrimary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.value_or("absent"));
        syntheticFullJob(c.targets);
        SetupHandler handler;
        // The last argument marks a new attempt; with false the set-up reads the job and its
        // copies but makes no work rows.
        EXPECT_TRUE(handler.initialize(kSFJob, 0, 0, kBackupOpType, false));
        EXPECT_EQ(handler.destinationCopy(), c.destination);
        EXPECT_EQ(handler.policyId(), kPolicy);
        EXPECT_TRUE(handler.isInitialized());
        // The source copies pair with the same destination.
        ASSERT_EQ(handler.copyInfoMap().size(), 2u);
        EXPECT_EQ(handler.copyInfoMap().at(kPrimary).destCopyId, c.destination);
    }

    // Neither a target copy nor the policy's default: no destination.
    exec("UPDATE archGroup SET defaultCopy = NULL");
    syntheticFullJob(std::nullopt);
    SetupHandler handler;
    // A missing destination is no error: the set-up succeeds and the source copy carries 0 as its
    // destination.
    EXPECT_TRUE(handler.initialize(kSFJob, 0, 0, kBackupOpType, false));
    EXPECT_EQ(handler.copyInfoMap().at(kPrimary).destCopyId, 0);
}

// Both rows are required. The first call runs before the job's row exists; the second finds the
// job, whose policy 99 has no row. Either way the handler gets a pending reason and an error code,
// which are different numbers, and stays without its set-up.
TEST_F(SFSetupTest, AMissingJobOrPolicyRowFailsTheSetUp) {
    EXPECT_FALSE(sf.initialize(kSFJob, 0, 0, kBackupOpType, true));
    EXPECT_TRUE(logged("Error fetching row for Job [960]: ["));
    EXPECT_EQ(sf.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(sf.getErrorCode(), kDatabaseFailureCode);
    EXPECT_FALSE(sf.isInitialized());

    syntheticFullJob();
    exec("UPDATE JMBkpJobInfo SET dataPolicy = 99");
    // A new handler, so that the reason and code checked below cannot be left over from the first
    // failure.
    SetupHandler handler;
    EXPECT_FALSE(handler.initialize(kSFJob, 0, 0, kBackupOpType, true));
    EXPECT_TRUE(logged("Error fetching row for ArchGroup [99]: ["));
    EXPECT_EQ(handler.pendingReason(), kDatabaseFailureReason);
    EXPECT_EQ(handler.getErrorCode(), kDatabaseFailureCode);
}

// The active copies of the policy that hold valid files of the subclient.
// Copy 12 holds another subclient's file, an invalid copy of file 1001, a
// valid copy of an invalid file 1004, and deployment 3's copy of file 1000;
// deployment 1's job 960 and job 959 back up the other subclient to copy 9.
// Copy 14 of another policy holds the subclient's file 1000.
TEST_F(SFSetupTest, TheSourceCopiesAreTheActiveCopiesHoldingTheSubclientsFiles) {
    // This row and the one of deployment 1 below both name copy 9. Destination 7 at the end
    // therefore shows that the job is looked up by its id and its deployment together.
    exec("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy, targetCopyList) VALUES "
         "(959, 2, 71, 1, '9')");
    syntheticFullJob("7");
    exec("INSERT INTO JMBkpJobInfo (jobId, quadrelId, applicationId, dataPolicy, targetCopyList) VALUES "
         "(960, 1, 71, 1, '9')");
    exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'SP2', 14)");
    retention::test::insertCopy(catalog, {14, 2});
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1000, 2, 14, 1)");
    exec("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid) VALUES "
         "(1004, 'afile1004', 2, 1, " + std::to_string(kSFApp) + ", 1, 502, 0)");
    // Each of these four rows fails exactly one condition: the subclient, the validity of the
    // copy, the validity of the file, the deployment. If the lookup dropped one of them, copy 12
    // would join copies 10 and 11 and the map would hold three entries.
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1003, 2, 12, 1), "
         "(1001, 2, 12, 0), (1004, 2, 12, 1), (1000, 3, 12, 1)");
    exec("UPDATE archGroup SET flags = 131072");
    exec("UPDATE archGroupCopy SET encType = 3, encKeyLen = 256, isMirrorCopy = 1, maxMultiplex = 4 WHERE id = 11");
    ASSERT_TRUE(sf.initialize(kSFJob, 0, 0, kBackupOpType, false));
    ASSERT_EQ(sf.copyInfoMap().size(), 2u);
    const AMChunkSFHandler::CopyInfo& copy = sf.copyInfoMap().at(kSourceCopy);
    EXPECT_EQ(copy.policyName, "SP1");
    EXPECT_EQ(copy.copyName, "copy11");
    EXPECT_EQ(copy.archGroupId, kPolicy);
    EXPECT_EQ(copy.destCopyId, 7);
    EXPECT_EQ(copy.spFlags, AMChunkSFHandler::kDynamicStreamAllocation);
    EXPECT_EQ(copy.encType, 3);
    EXPECT_EQ(copy.encKeyLen, 256);
    EXPECT_EQ(copy.maxMultiplex, 4);
    EXPECT_TRUE(copy.isMirrorCopy && copy.isActive);
    EXPECT_FALSE(copy.isSnapCopy || copy.isNasCopy);

    // A copy that a later read no longer gives keeps its entry.
    exec("UPDATE archGroupCopy SET isActive = 0 WHERE id = 11");
    // The same handler is set up again: the map is added to, not cleared first, so its entries may
    // be older than the last read.
    ASSERT_TRUE(sf.initialize(kSFJob, 0, 0, kBackupOpType, false));
    EXPECT_EQ(sf.copyInfoMap().count(kSourceCopy), 1u);
}

// The helper gives the columns values that differ from one another, so two properties read from
// each other's column would show.
TEST_F(SFSetupTest, EachPropertyOfASourceCopyComesFromItsOwnColumn) {
    syntheticFullJob("7");
    exec("UPDATE archGroup SET flags = " + std::to_string(chunkhandlertest::kDistinctPolicyFlags));
    // The number passed here must be the one passed to the checks below, which compare the copy
    // with it.
    exec(chunkhandlertest::distinctCopyProperties(kSourceCopy, 262144));
    ASSERT_TRUE(sf.initialize(kSFJob, 0, 0, kBackupOpType, false));
    const AMChunkSFHandler::CopyInfo& copy = sf.copyInfoMap().at(kSourceCopy);
    chunkhandlertest::expectDistinctProperties(copy, 262144);
    EXPECT_EQ(copy.archGroupId, kPolicy);
    EXPECT_EQ(copy.destCopyId, 7);
    // A handler assigned from this one reads the same copies.
    SetupHandler assigned;
    // This handler never ran a set-up of its own, so what its map holds can only come from the
    // assignment.
    assigned = sf;
    ASSERT_EQ(assigned.copyInfoMap().count(kSourceCopy), 1u);
    chunkhandlertest::expectDistinctProperties(assigned.copyInfoMap().at(kSourceCopy), 262144);
}

// Reading the copies can fail by a row that reports an error or by the call itself. Unlike a
// missing job row, neither leaves a reason or a code, so the false result is what tells the
// caller.
TEST_F(SFSetupTest, AnErrorRowOrAFetchErrorOfTheCopiesFailsTheSetUpWithoutAPendingReason) {
    syntheticFullJob();
    {
        // The scripted row has 22 values. The first carries the error, 4 instead of 0, and the
        // third and fourth are texts, so they are given as strings rather than numbers.
        zk::test::g_recordedAnswer = zk::db::DBRowValues(22, zk::db::DBValue(0LL));
        zk::test::g_recordedAnswer[0] = 4LL;
        zk::test::g_recordedAnswer[2] = zk::test::g_recordedAnswer[3] = std::string();
        zk::test::ProcedureStandIn standIn("archChunkToSFCopyProperties", &zk::test::recordingBody);
        EXPECT_FALSE(sf.initialize(kSFJob, 0, 0, kBackupOpType, true));
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "archChunkToSFCopyProperties");
    EXPECT_FALSE(sf.initialize(kSFJob, 0, 0, kBackupOpType, true));
    EXPECT_EQ(sf.pendingReason(), 0);
    EXPECT_EQ(sf.getErrorCode(), 0);
    EXPECT_FALSE(sf.isInitialized());
    // Although this was a new attempt, the set-up stopped before populating.
    EXPECT_EQ(workRows(), "");
}

// Every set-up ends by removing the job's readers that hold no reservation.
TEST_F(SFSetupTest, OnlyANewAttemptWithoutPopulateOptionPopulates) {
    struct Case {
        bool newAttempt;
        int populateOption;
        bool populates;
    } const cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}};
    syntheticFullJob();
    zk::test::ProcedureStandIn removal("AMChunkSynFullRemoveUnreservedReaders", &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {0LL, 0LL};  // none removed, no error
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newAttempt ? c.populateOption : -1);
        // The cases share one catalogue; rows left by the first would be taken for rows made by
        // the next.
        exec("DELETE FROM ArchChunkToReplicate");
        zk::test::g_recordedInputs.clear();
        SetupHandler handler;
        EXPECT_TRUE(handler.initialize(kSFJob, 0, c.populateOption, kBackupOpType, c.newAttempt));
        EXPECT_TRUE(handler.isInitialized());
        // File 1001 lies on copies 10 and 11 but is read once, from the primary copy 10. File 1002
        // lies on no other active copy than 11 and gives a row for each of its chunks. File 1000
        // of the older full and file 1003 of the other subclient give none.
        EXPECT_EQ(workRows(), c.populates ? "1001/101/10/10 1002/102/11/10 1002/103/11/10" : "");
        // Exactly one removal per set-up, with an empty reader list, also where nothing was
        // populated.
        EXPECT_EQ(zk::test::g_recordedInputs,
                  (std::vector<zk::db::DBRowValues>{
                      {static_cast<long long>(kSFJob), std::string("<StreamReaderList></StreamReaderList>"), 0LL}}));
    }
    // The answer is global and would otherwise reach later tests.
    zk::test::g_recordedAnswer.clear();
}

// Having no source copy is a valid outcome, not a failure: the set-up succeeds with an empty map,
// and the insert's debug line must not appear even though the attempt is new.
TEST_F(SFSetupTest, AJobWithoutSourceCopiesIsReadyWithNothingPopulated) {
    syntheticFullJob();
    exec("DELETE FROM archFileCopy");
    EXPECT_TRUE(sf.initialize(kSFJob, 0, 0, kBackupOpType, true));
    EXPECT_TRUE(sf.copyInfoMap().empty());
    EXPECT_TRUE(sf.isInitialized());
    EXPECT_FALSE(logged("ArchChunkToSFInsert DEBUG"));
}

}  // namespace
}  // namespace sftest
