// Snapshot copies: the prerequisites of the policy's first one and its
// precedence, and the rules of replica, vault and mirror copies.
#include "Db/Cursor/ArchAdjustNewSnapshotCopyPrecendence.h"
#include "platform/jobs/EvTask.h"
#include "tests/service/policycreation/copies/CopiesTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using copiestest::CopiesTest;

class SnapshotCopy : public CopiesTest {
protected:
    static CreateArchGroupCopyArgs_t snap(const std::string& name, uint64_t extendedFlags = 0, int mirror = 0) {
        CreateArchGroupCopyArgs_t a = args(name);
        a.isSnapCopy = 1;
        a.isMirrorCopy = mirror;
        a.extendedFlags = extendedFlags;
        return a;
    }
    unsigned status(CreateArchGroupCopyArgs_t a) {
        CreateArchGroupCopyRet_t ret;
        return create(a, ret);
    }
    std::string precedences(int policy = 10) {
        return catalog.text("SELECT group_concat(name || ':' || copy, ' ') FROM (SELECT * FROM archGroupCopy "
                            "WHERE archGroupId = " + std::to_string(policy) + " ORDER BY id)");
    }
    // Policy 10 with synchronous copies Sync1 and Sync2, selective Select and
    // primary snapshot copy Snap (its default snapshot copy).
    long long withPrimarySnap() {
        made(args("Sync1"));
        made(args("Sync2"));
        CreateArchGroupCopyArgs_t selective = args("Select");
        selective.type = 2;
        selective.selectionType = 8;
        made(selective);
        return made(snap("Snap"));
    }
};

TEST_F(SnapshotCopy, FirstSnapshotCopyTakesTheFirstSynchronousPrecedence) {
    sql("UPDATE archGroup SET flags = 32768 | 4 WHERE id = 10");  // left by an earlier snapshot copy
    sql("INSERT INTO archBackupCopyFallenBehindAlert (archGroupId, enabled, thresholdDays, thresholdHours)"
        " VALUES (10, 0, 5, 6)");  // so is a disabled alert
    // Policy 20 with its own copies and snapshot copy, which stay as they are.
    sql("INSERT INTO archGroup (id, name, defaultSnapCopy, flags) VALUES (20, 'other', 902, 32768);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isSnapCopy) VALUES"
        " (900, 20, 1, 'OtherSync', 1, 0), (901, 20, 2, 'OtherSelect', 2, 0), (902, 20, 3, 'OtherSnap', 1, 1)");
    const long long snapId = withPrimarySnap();
    EXPECT_EQ(precedences(), "Sync1:2 Sync2:3 Select:4 Snap:1");
    EXPECT_EQ(precedences(20), "OtherSync:1 OtherSelect:2 OtherSnap:3");
    EXPECT_EQ(catalog.text("SELECT defaultSnapCopy || ':' || flags FROM archGroup WHERE id = 20"), "902:32768");
    EXPECT_EQ(number("SELECT defaultSnapCopy FROM archGroup WHERE id = 10"), snapId);
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = 10"), 32768 | 4);
    EXPECT_EQ(count("archSelectiveCopy"), 1);
    // The property, the alert and the backup copy schedule of the first snapshot copy.
    EXPECT_EQ(number("SELECT startTime FROM archMaterializeSnapshotProp WHERE archGroupId = 10 AND enabled = 1 "
                     "AND numPeriod = 1 AND calendarId = 1"),
              -midnight());
    EXPECT_EQ(count("archBackupCopyFallenBehindAlert WHERE archGroupId = 10 AND enabled = 1 AND thresholdDays = 0"
                    " AND thresholdHours = 0"),
              1);
    EXPECT_EQ(count("TM_Task WHERE archGroupId = 10 AND taskType = 2"), 1);
    // A snapshot copy on a policy without a snapshot copy is not on the auto-copy schedule.
    EXPECT_EQ(count("TM_DefaultScheduleEntity WHERE copyId = " + std::to_string(snapId)), 0);

    // A second snapshot copy meets the primary one: no property, no new precedence.
    const long long second = made(snap("Snap2"));
    EXPECT_EQ(copyColumn(second, "copy"), 5);
    EXPECT_EQ(count("archMaterializeSnapshotProp"), 1);
    EXPECT_EQ(count("TM_DefaultScheduleEntity WHERE copyId = " + std::to_string(second)), 1);
}

TEST_F(SnapshotCopy, PrecedenceBatchResults) {
    made(args("Sync"));
    const long long snapId = made(snap("Snap"));
    struct Case {
        const char* name;
        std::string copyId;
        int errorCode;
    } cases[] = {
        {"no such copy", "999", 100},
        {"not a snapshot copy", "(SELECT id FROM archGroupCopy WHERE name = 'Sync')", 102},
    };
    for (const Case& c : cases) {
        ArchAdjustNewSnapshotCopyPrecendence adjust(nullptr);
        adjust.setValues(static_cast<int>(number("SELECT " + c.copyId)));
        ASSERT_EQ(getOneRow(adjust, false, -1, 0), 0) << c.name;
        EXPECT_EQ(adjust.getDataPtr()->errorCode, c.errorCode) << c.name;
    }
    // Without a synchronous copy nothing moves, whatever the other policies have.
    sql("DELETE FROM archGroupCopy WHERE name = 'Sync'; UPDATE archGroupCopy SET type = 9;"
        "INSERT INTO archGroup (id, name) VALUES (20, 'other');"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type) VALUES (900, 20, 1, 'OtherSync', 1)");
    ArchAdjustNewSnapshotCopyPrecendence adjust(nullptr);
    adjust.setValues(static_cast<int>(snapId));
    ASSERT_EQ(getOneRow(adjust, false, -1, 0), 0);
    EXPECT_EQ(adjust.getDataPtr()->errorCode, 103);
    EXPECT_EQ(copyColumn(snapId, "copy"), 1);
}

// Only the synchronous and selective copies move down, a transitive copy keeps
// its place; a policy that has a snapshot copy already keeps it as its
// default snapshot copy.
TEST_F(SnapshotCopy, TheBatchMovesSynchronousAndSelectiveCopiesOnly) {
    sql("UPDATE archGroup SET defaultSnapCopy = 804 WHERE id = 10;"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isSnapCopy) VALUES (801, 10, 1, 'Sync', 1, 0),"
        " (802, 10, 2, 'Select', 2, 0), (803, 10, 3, 'Transit', 5, 0), (804, 10, 4, 'OldSnap', 1, 1),"
        " (805, 10, 5, 'NewSnap', 1, 1)");
    const long long flags = number("SELECT flags FROM archGroup WHERE id = 10");
    ArchAdjustNewSnapshotCopyPrecendence adjust(nullptr);
    adjust.setValues(805);
    ASSERT_EQ(getOneRow(adjust, false, -1, 0), 0);
    EXPECT_EQ(adjust.getDataPtr()->errorCode, 0);
    EXPECT_EQ(adjust.getDataPtr()->newPrecidence, 1);
    EXPECT_EQ(precedences(), "Sync:2 Select:3 Transit:3 OldSnap:5 NewSnap:1");
    EXPECT_EQ(catalog.text("SELECT defaultSnapCopy || ':' || flags FROM archGroup WHERE id = 10"),
              "804:" + std::to_string(flags));
}

TEST_F(SnapshotCopy, SnapshotCopiesThatNeedAPrimaryOne) {
    made(args("Sync"));
    CreateArchGroupCopyArgs_t selective = snap("Selective");
    selective.type = 2;
    CreateArchGroupCopyArgs_t otherOptions = snap("Mirror", 0, 1);
    otherOptions.optionFlags = 0x7FF;  // every option below the one that skips
    struct Case {
        const char* name;
        CreateArchGroupCopyArgs_t args;
        unsigned status;
        const char* line;
    } cases[] = {
        {"selective", selective, 83, "Unable to create a selective snap copy. Please create a primary snap copy first."},
        {"mirror", snap("Mirror", 0, 1), 84, "Unable to create a mirror snap copy. Please create a primary snap copy "
                                             "first."},
        {"replica", snap("Replica", 0x100), 145, "Unable to create an copy. Please create a primary snap copy first."},
        {"mirror with other options", otherOptions, 84, "Unable to create a mirror snap copy."},
    };
    for (Case& c : cases) {
        EXPECT_EQ(status(c.args), c.status) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name;
    }
    EXPECT_EQ(count("archGroupCopy"), 1);
    // The option lets a snapshot copy skip the first-snapshot steps.
    CreateArchGroupCopyArgs_t skipped = snap("Skipped", 0, 1);
    skipped.optionFlags = 0x800;
    made(skipped);
    EXPECT_EQ(count("archMaterializeSnapshotProp"), 0);
}

TEST_F(SnapshotCopy, OnlyItsOwnExtendedBitMakesAReplicaOrVaultCopy) {
    made(args("Sync"));
    const long long id = made(snap("Snap", 0x1));
    EXPECT_EQ(number("SELECT defaultSnapCopy FROM archGroup WHERE id = 10"), id);
    EXPECT_EQ(count("archMaterializeSnapshotProp"), 1);
}

TEST_F(SnapshotCopy, FirstSnapshotPrerequisiteFailures) {
    made(args("Sync"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "ArchSetBackupCopyFallenBehindInfo");
    EXPECT_EQ(status(snap("Snap")), 83u);
    EXPECT_TRUE(log.contains("Unable to configure backup copy fallen behind alert for the storage policy[10]. "
                             "retCode [2001]."));
    EXPECT_EQ(count("archMaterializeSnapshotProp"), 0);

    // The snapshot property that the catalogue refuses stops the creation too.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON archMaterializeSnapshotProp BEGIN SELECT RAISE(ABORT, 'refused'); END");
    log.clear();
    EXPECT_EQ(status(snap("Snap")), 83u);
    EXPECT_TRUE(log.contains("Unable to create a selective snap copy."));
    EXPECT_EQ(count("archGroupCopy WHERE isSnapCopy = 1"), 0);
    EXPECT_EQ(count("archBackupCopyFallenBehindAlert"), 0);
    sql("DROP TRIGGER refuse");

    // The new precedence that cannot be worked out, or that the catalogue
    // answers with an error, stops the creation.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "ArchAdjustNewSnapshotCopyPrecendence");
    log.clear();
    EXPECT_EQ(status(snap("Snap")), 2001u);
    EXPECT_TRUE(log.contains("Error adjusting copy precidence for new snapshot copy [Snap] of storage policy [Gold]: "));
    {
        zk::test::ProcedureStandIn standIn("ArchAdjustNewSnapshotCopyPrecendence", &zk::test::recordingBody);
        zk::test::g_recordedAnswer = {102LL, 0LL};
        EXPECT_EQ(status(snap("Snap")), 2u);
        EXPECT_TRUE(log.contains("Error [102] happened while adjusting copy precedence for new snapshot copy [Snap] of "
                                 "storage policy [Gold]"));
        zk::test::g_recordedAnswer.clear();
        zk::test::g_recordedInputs.clear();
    }
    EXPECT_EQ(count("archGroupCopy WHERE isSnapCopy = 1"), 0);

    // A schedule that cannot be made is raised but does not stop the creation.
    EvTask::failNext(5, "refused");
    log.clear();
    made(snap("Snap"));
    EXPECT_TRUE(log.contains("Error creating snap to tape schedule for new copy [Snap] of storage policy [Gold]"));
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].messageId, 0x23000F28);
}

// The first snapshot copy's schedule task that the catalogue refuses is raised
// too, and the copy is still made.
TEST_F(SnapshotCopy, AScheduleTaskTheCatalogueRefusesIsRaised) {
    made(args("Sync"));
    sql("CREATE TRIGGER noTask BEFORE INSERT ON TM_Task BEGIN SELECT RAISE(ABORT, 'refused'); END");
    log.clear();
    made(snap("Snap"));
    EXPECT_TRUE(log.contains("Error creating snap to tape schedule for new copy [Snap] of storage policy [Gold]"));
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].messageId, 0x23000F28);
    EXPECT_EQ(count("TM_Task"), 0);
}

TEST_F(SnapshotCopy, DisabledBackupCopyScheduleIsEnabled) {
    made(args("Sync"));
    sql("INSERT INTO TM_Task (taskId, taskType, archGroupId, disabled) VALUES (77, 2, 10, 1)");
    EvTask::clearSubmitted();
    made(snap("Snap"));
    EXPECT_TRUE(log.contains("Enabling default snap to tape schedule [77] as it is disabled"));
    EXPECT_EQ(EvTask::submitted().size(), 1u);
    EXPECT_EQ(count("TM_Task"), 1);
    // One the job manager will not enable is raised but does not stop the creation.
    sql("DELETE FROM archGroupCopy WHERE isSnapCopy = 1; DELETE FROM archMaterializeSnapshotProp;"
        " UPDATE archGroup SET defaultSnapCopy = 0");
    EvTask::failNext(5, "refused");
    log.clear();
    made(snap("Snap"));
    EXPECT_TRUE(log.contains("Error enabling snap to tape schedule for storage policy [Gold]"));
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].messageId, 0x23000F2B);
    // Skipping the schedule leaves the job manager alone.
    sql("DELETE FROM archGroupCopy; DELETE FROM archMaterializeSnapshotProp; UPDATE archGroup SET defaultSnapCopy = 0");
    EvTask::clearSubmitted();
    CreateArchGroupCopyArgs_t a = snap("Again");
    CreateArchGroupCopyRet_t ret;
    ASSERT_EQ(hx.createArchGroupCopy(&a, &ret, "", true), 0u);
    EXPECT_TRUE(EvTask::submitted().empty());
}

TEST_F(SnapshotCopy, ReplicaAndMirrorDefaults) {
    const long long primary = withPrimarySnap();
    // The first snapshot copy of a policy without the mark sets it.
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = 10") & 32768, 32768);
    CreateArchGroupCopyArgs_t replica = snap("Replica", 0x100);
    replica.sourceCopyId = primary;
    const long long replicaId = made(replica);
    EXPECT_EQ(replica.extendedFlags, 0x100u | 0x80000u);  // the first becomes the default replica
    EXPECT_EQ(copyColumn(replicaId, "extendedFlags") & 0x80000, 0x80000);

    CreateArchGroupCopyArgs_t mirror = snap("Mirror", 0x100, 1);
    mirror.sourceCopyId = primary;
    made(mirror);
    EXPECT_EQ(mirror.extendedFlags & 0x80000, 0x80000u);

    CreateArchGroupCopyArgs_t secondReplica = snap("Replica2", 0x100);
    secondReplica.sourceCopyId = primary;
    EXPECT_EQ(made(secondReplica) > 0, true);
    EXPECT_EQ(secondReplica.extendedFlags & 0x80000, 0u);  // a default exists: an ordinary replica

    secondReplica = snap("Replica3", 0x100 | 0x80000);
    secondReplica.sourceCopyId = primary;
    EXPECT_EQ(status(secondReplica), 210u);
    CreateArchGroupCopyArgs_t secondMirror = snap("Mirror2", 0x100 | 0x80000, 1);
    secondMirror.sourceCopyId = primary;
    EXPECT_EQ(status(secondMirror), 211u);
}

TEST_F(SnapshotCopy, SnapshotChainDepthAndSourceInUse) {
    const long long primary = withPrimarySnap();
    CreateArchGroupCopyArgs_t level1 = snap("Level1", 0x100);
    level1.sourceCopyId = primary;
    const long long first = made(level1);
    CreateArchGroupCopyArgs_t level2 = snap("Level2", 0x100);
    level2.sourceCopyId = first;
    const long long second = made(level2);
    // Level1 already feeds Level2.
    CreateArchGroupCopyArgs_t sibling = snap("Sibling", 0x100);
    sibling.sourceCopyId = first;
    EXPECT_EQ(status(sibling), 227u);
    EXPECT_TRUE(log.contains("Unable to create copy. Source Copy is already used as a source for another copy."));
    // Below Level2 the chain would have four nodes.
    CreateArchGroupCopyArgs_t level3 = snap("Level3", 0x100);
    level3.sourceCopyId = second;
    EXPECT_EQ(status(level3), 226u);
    EXPECT_TRUE(log.contains("Unable to create copy. Cannot create a copy with more than 3 nodes."));
    // The primary snapshot copy may feed several.
    CreateArchGroupCopyArgs_t another = snap("Another", 0x100);
    another.sourceCopyId = primary;
    made(another);
}

// Only snapshot copies make a chain or use up a source: a copy that is not a
// snapshot copy, at any of the three places, lets the new copy through.
TEST_F(SnapshotCopy, ChainsAndSourcesCountOnlySnapshotCopies) {
    const long long primary = withPrimarySnap();
    CreateArchGroupCopyArgs_t level1 = snap("Level1", 0x100);
    level1.sourceCopyId = primary;
    const long long first = made(level1);
    CreateArchGroupCopyArgs_t tape = args("Tape");
    tape.sourceCopyId = first;
    const long long tapeId = made(tape);
    struct Case {
        const char* name;
        long long source;
        const char* why;
    };
    for (const Case& c : {Case{"FromLevel1", first, "Level1 feeds only Tape, no snapshot copy"},
                          Case{"FromTape", tapeId, "Tape ends a chain of three, yet is no snapshot copy"},
                          Case{"FromTape2", tapeId, "Tape feeds FromTape, yet is no snapshot copy"}}) {
        CreateArchGroupCopyArgs_t a = snap(c.name, 0x100);
        a.sourceCopyId = c.source;
        EXPECT_EQ(status(a), 0u) << c.why;
    }
    // Below FromTape, whose source Tape is no snapshot copy, and one further
    // down, where Tape is the chain's top.
    CreateArchGroupCopyArgs_t below = snap("Below", 0x100);
    below.sourceCopyId = number("SELECT id FROM archGroupCopy WHERE name = 'FromTape'");
    CreateArchGroupCopyArgs_t bottom = snap("Bottom", 0x100);
    bottom.sourceCopyId = made(below);
    EXPECT_EQ(status(bottom), 0u);
}

// A chain of three snapshot copies is found whatever the ids of its copies,
// copy 1 at its head or in its middle. Policy 20's copy 900 comes first, so
// that the copies made here take ids above it.
TEST_F(SnapshotCopy, AChainOfThreeIsFoundWhateverItsCopyIds) {
    sql("INSERT INTO archGroup (id, name) VALUES (20, 'other');"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isSnapCopy) VALUES (900, 20, 1, 'Other', 1, 0)");
    withPrimarySnap();
    for (const char* chain : {"(1, 10, 7, 'Head', 1, 1, 0), (950, 10, 8, 'Middle', 1, 1, 1), "
                              "(955, 10, 9, 'Tail', 1, 1, 950)",
                              "(951, 10, 7, 'Head', 1, 1, 0), (1, 10, 8, 'Middle', 1, 1, 951), "
                              "(955, 10, 9, 'Tail', 1, 1, 1)"}) {
        sql(std::string("INSERT INTO archGroupCopy (id, archGroupId, copy, name, type, isSnapCopy, sourceCopyId) "
                        "VALUES ") + chain);
        CreateArchGroupCopyArgs_t below = snap("Below", 0x100);
        below.sourceCopyId = 955;
        EXPECT_EQ(status(below), 226u) << chain;
        sql("DELETE FROM archGroupCopy WHERE id IN (1, 950, 951, 955)");
    }
}

}  // namespace
