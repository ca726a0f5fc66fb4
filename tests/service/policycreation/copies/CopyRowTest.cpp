// The copy's row with its derived values, its streams, the default auto-copy
// schedule, its key pair, and the transaction the creation writes in.
#include <functional>

#include "tests/service/policycreation/copies/CopiesTestKit.h"
#include "tests/support/RefusedStep.h"

namespace {

using copiestest::CopiesTest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The first copy is made only so that the second request is not the policy's first, since a first
// copy has its type replaced by 1. The type is read back from the request, which the creation
// writes into, so 9 there means it was not rewritten.
TEST_F(CopiesTest, CopyType9IsKeptAsGiven) {
    CreateArchGroupCopyArgs_t first = args("");
    CreateArchGroupCopyRet_t ret;
    ASSERT_EQ(create(first, ret), 0u);
    CreateArchGroupCopyArgs_t third = args("Third");
    third.type = 9;
    ASSERT_EQ(create(third, ret), 0u);
    EXPECT_EQ(third.type, 9u);
}

// The dedup flag 0x400000 is given without the request bit 0x40000, and copy flag 0x1 must not
// stand in for 0x80000, so 0 is stored. The count for type 5 runs over the whole table and so
// would also notice an extra copy made beside the requested one.
TEST_F(CopiesTest, CopyFlag1NeitherTakesTheDedupFlagsNorMakesATransitiveCopy) {
    CreateArchGroupCopyArgs_t a = args("");
    a.copyFlags = 0x1;
    a.dedupeFlags = 0x400000;
    CreateArchGroupCopyRet_t ret;
    ASSERT_EQ(create(a, ret), 0u);
    EXPECT_EQ(copyColumn(ret.archCopyId, "dedupeFlags"), 0);
    EXPECT_EQ(count("archGroupCopy WHERE type = 5"), 0);
}

// The request holds values that the creation has to replace or clamp, and the results are read
// both from the request, which is written back into, and from the stored row.
TEST_F(CopiesTest, FirstCopyRowTakesTheDerivedValues) {
    CreateArchGroupCopyArgs_t a = args("");
    a.type = 5;
    // Above the upper limit: 300 is stored as 255. The lower limit is covered by the -3 of the
    // next test, stored as 0.
    a.maxMultiplex = 300;
    // A negative wait is stored as 0.
    a.waitForIfBusy = -4;
    a.sourceCopyId = 999;  // not a copy of the policy
    a.dedupeFlags = 0x400000;  // taken only with copy flag 0x80000 or dedup
    a.description = "first";
    CreateArchGroupCopyRet_t ret;
    ASSERT_EQ(create(a, ret), 0u);
    // An empty name becomes "N/A" in the request as well as in the row, and type 5 becomes 1
    // because this is the policy's first copy.
    EXPECT_EQ(a.copyName, "N/A");
    EXPECT_EQ(a.type, 1u);
    EXPECT_EQ(ret.policyName, "Gold");
    EXPECT_EQ(ret.policyType, 1);
    const long long id = ret.archCopyId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(catalog.text("SELECT name || '/' || description FROM archGroupCopy WHERE id = " + std::to_string(id)),
              "N/A/first");
    // With no start time given, both start columns hold the local midnight of the fixed clock,
    // negated. That is why SetUp pins the clock: with a running one the expected value could
    // change between the creation and this table.
    const std::pair<const char*, long long> expected[] = {
        {"copy", 1}, {"type", 1}, {"maxMultiplex", 255}, {"waitForIfBusy", 0}, {"sourceCopyId", 0},
        {"maxStreamNum", 0}, {"archCheckValidPeriodType", 3}, {"isActive", 1}, {"nSiloStreams", 1},
        {"dedupeFlags", 0}, {"silosInCache", 0}, {"startTime", -midnight()}, {"archCheckStartTime", -midnight()},
        {"endTime", 0x7FFFFFFF}, {"calendarId", 1}, {"nDataInstance", 0},
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(copyColumn(id, column), value) << column;
    // Without its own stream count the copy gets the policy's two streams.
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = " + std::to_string(id)), 2);
}

TEST_F(CopiesTest, LaterCopiesNumberOnAndCheckTheirName) {
    // The empty name is stored as "N/A", which the nameless copy at the end of this test then
    // collides with.
    const long long first = made(args(""));
    CreateArchGroupCopyArgs_t second = args("Second");
    second.copyFlags = 0x4;  // its own stream count, 0 counted as 1
    second.maxMultiplex = -3;
    // This id belongs to a copy of the same policy and is kept, unlike the 999 of the previous
    // test, which is stored as 0.
    second.sourceCopyId = first;
    // A given start time is stored unchanged and not negated, in contrast to the derived midnight.
    second.startTime = 12345;
    const long long id = made(second);
    EXPECT_EQ(copyColumn(id, "copy"), 2);
    EXPECT_EQ(copyColumn(id, "maxStreamNum"), 1);
    EXPECT_EQ(copyColumn(id, "maxMultiplex"), 0);
    EXPECT_EQ(copyColumn(id, "sourceCopyId"), first);
    EXPECT_EQ(copyColumn(id, "startTime"), 12345);
    // One stream and not the policy's two, because copy flag 0x4 makes the copy's own count decide
    // and its 0 was raised to 1.
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = " + std::to_string(id)), 1);

    // A second nameless copy meets "N/A".
    CreateArchGroupCopyArgs_t nameless = args("");
    CreateArchGroupCopyRet_t ret;
    // Status 7 is the duplicate name. The count after it shows that the refused request left the
    // two earlier copies as they were and added no third.
    EXPECT_EQ(create(nameless, ret), 7u);
    EXPECT_TRUE(log.contains("Duplicate Storage Policy Copy name [N/A] detected"));
    EXPECT_EQ(count("archGroupCopy"), 2);
}

// The order of creation matters: the first copy is the primary one and gets no schedule entry,
// while the later ones each get an entry whose kind depends on their extended flags.
TEST_F(CopiesTest, SecondaryCopiesJoinTheDefaultAutoCopySchedule) {
    const long long primary = made(args("Primary"));
    const long long secondary = made(args("Secondary"));
    CreateArchGroupCopyArgs_t storage = args("Storage");
    // This bit alone moves the copy from kind 1024 to kind 0x400000.
    storage.extendedFlags = 0x200000;
    const long long third = made(storage);
    CreateArchGroupCopyArgs_t other = args("Other");
    other.extendedFlags = 0x1;  // another extended bit keeps the auto-copy kind
    const long long fourth = made(other);
    EXPECT_EQ(count("TM_DefaultScheduleEntity WHERE copyId = " + std::to_string(primary)), 0);
    EXPECT_EQ(number("SELECT scheduleKind FROM TM_DefaultScheduleEntity WHERE copyId = " + std::to_string(secondary)),
              1024);
    EXPECT_EQ(number("SELECT scheduleKind FROM TM_DefaultScheduleEntity WHERE copyId = " + std::to_string(third)),
              0x400000);
    EXPECT_EQ(number("SELECT scheduleKind FROM TM_DefaultScheduleEntity WHERE copyId = " + std::to_string(fourth)),
              1024);
}

TEST_F(CopiesTest, KeyPairFromTheDefaultProviderOrNoneWhenTheCopyOptsOut) {
    // "builtin" is the provider that SetUp registers. The parameter applies to the requests below
    // that name no provider themselves.
    param("DefaultKeyProviderForNewCopies", "builtin");
    CreateArchGroupCopyArgs_t a = args("Keyed");
    const long long keyed = made(a);
    EXPECT_EQ(count("ArchCopyEncProperties WHERE length(PriKey) > 0 AND CopyId = " + std::to_string(keyed)), 1);

    CreateArchGroupCopyArgs_t optedOut = args("NoKeys");
    // Extended bit 0x2 wins over the default provider, which is still set, so no row at all is
    // written for this copy.
    optedOut.extendedFlags = 0x2;
    const long long none = made(optedOut);
    EXPECT_EQ(count("ArchCopyEncProperties WHERE CopyId = " + std::to_string(none)), 0);

    // An unknown provider fails the creation with the key pair's code, and nothing stays.
    CreateArchGroupCopyArgs_t unknown = args("Unknown");
    // A provider named in the request is used instead of the default one, which would have worked
    // here as it did for "Keyed".
    unknown.keyProviderName = "nowhere";
    CreateArchGroupCopyRet_t ret;
    EXPECT_EQ(create(unknown, ret), 167u);
    EXPECT_TRUE(log.contains("Error: Failed to generate RSA key pair for new copy [Unknown] of storage policy [Gold]. "
                             "ErrorCode [167]"));
    EXPECT_EQ(count("archGroupCopy WHERE name = 'Unknown'"), 0);
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = " + std::to_string(ret.archCopyId)), 0);
}

// The key row is planted before its copy exists, which relies on copy ids being handed out one
// after the other. made() expects status 0, so finding the row already there must not fail the
// creation, and comparing the id with the predicted one proves that the row really was the new
// copy's.
TEST_F(CopiesTest, KeyPairAlreadySetCountsAsSuccess) {
    const long long next = made(args("First")) + 1;
    sql("INSERT INTO ArchCopyEncProperties (CopyId, KeyProviderId, PubKey, PriKey) VALUES (" + std::to_string(next) +
        ", 1, 'pub', 'pri')");
    EXPECT_EQ(made(args("Second")), next);
}

// Each failure hits a different stage of a creation that runs in its own transaction. The same
// request can be sent again after each one because nothing of the earlier attempt stays, so its
// name is still free.
TEST_F(CopiesTest, OwnTransactionFailuresLeaveNothing) {
    // The injected 1025 is not what the caller sees: a failed start is reported as 2, whereas the
    // failed commit at the end of this test passes its 1025 through.
    injectNext(Point::Start, 1025);
    CreateArchGroupCopyArgs_t a = args("A");
    CreateArchGroupCopyRet_t ret;
    EXPECT_EQ(create(a, ret), 2u);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::createArchGroupCopy()"));

    CreateArchGroupCopyArgs_t noPolicy = args("A");
    // SetUp makes policy 10 only, so 11 names no row.
    noPolicy.archGroupId = 11;
    EXPECT_EQ(create(noPolicy, ret), 2u);
    EXPECT_TRUE(log.contains("Error fetching cursor for archive group table in ArMgrHX::createArchGroupCopy()"));

    // A failure after the insert (the streams) takes the row back with it.
    zk::db::faults::injectNext(Point::Call, 2001, "archStreamCreate");
    EXPECT_EQ(create(a, ret), 2u);
    EXPECT_EQ(count("archGroupCopy"), 0);

    // All the steps have succeeded by the time the commit fails, so the count of 0 shows that the
    // finished copy is undone too.
    injectNext(Point::Commit, 1025);
    EXPECT_EQ(create(a, ret), 1025u);
    EXPECT_EQ(count("archGroupCopy"), 0);
}

// Each step of a secondary copy's creation that the catalogue refuses fails
// the creation, naming the step, and leaves policy 10 with its primary copy
// only, its block size unset.
TEST_F(CopiesTest, ARefusedStepLeavesNoCopy) {
    // The cases need a primary copy first, because the step that joins the auto-copy schedule is
    // taken only for later copies.
    made(args("Primary"));
    // Each case changes the request so that the creation reaches one particular step, then makes
    // that step fail. Refusals by a trigger come back as status 2, while the failing schedule
    // procedure hands its own 2001 through.
    const struct {
        const char* name;
        std::function<void(CreateArchGroupCopyArgs_t&)> change;
        const char* refusal;  // a trigger's event, or the procedure that fails; empty for a failed read
        int passes;           // for a failed read: the fetches that go by first
        unsigned status;
        const char* logged;
    } cases[] = {
        {"copies unreadable", [](auto&) {}, "", 1, 2, "Error fetching cursor in ArMgrHX::createArchGroupCopy(): "},
        {"block size", [](auto& a) {
             // Asking for deduplication makes the creation set the policy's block size, which is
             // the update on archGroup that the trigger refuses.
             a.dedupeFlags = 0x40000 | 0x400000;
             a.task.type = 7;
         },
         "BEFORE UPDATE ON archGroup", 0, 2, "Error setting type of deduplication - "},
        {"copy row", [](auto&) {}, "BEFORE INSERT ON archGroupCopy", 0, 2,
         "Error creating new copy [Second] for storage policy [Gold]: "},
        {"selection", [](auto& a) {
             // A selective type with a selection makes the creation write to archSelectiveCopy; a
             // plain request would not reach the trigger.
             a.type = 2;
             a.selectionType = 8;
         },
         "BEFORE INSERT ON archSelectiveCopy", 0, 2,
         "Error settting selective copy properties for new copy [Second] of storage policy [Gold]"},
        {"auto-copy schedule", [](auto&) {}, "TM_AddEntityToTask", 0, 2001,
         "Failed to associate copy[2:Second] to default autocopy schedule.: "},
        {"default key provider unreadable", [](auto&) {}, "", 8, 2,
         "Failed to lookup global param [DefaultKeyProviderForNewCopies]"},
    };
    // Puts all that a creation could leave behind into one string: the copies, the policy's block
    // size and flags, and the row counts of the selection, task and schedule tables. A step that
    // writes to another table needs its count added here to be covered.
    const auto state = [&] {
        return catalog.text("SELECT group_concat(id || ':' || name, ' ') FROM archGroupCopy") + "|" +
               catalog.text("SELECT SIBlockSizeKB || ':' || flags FROM archGroup") + "|" +
               std::to_string(count("archSelectiveCopy")) + "|" + std::to_string(count("archTask")) + "|" +
               std::to_string(count("TM_DefaultScheduleEntity"));
    };
    // Taken once, before the loop, so each case is compared with the same starting state and
    // leftovers of an earlier case would show as well.
    const std::string before = state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a line logged by an earlier case could satisfy the check of a later one.
        log.clear();
        // Declared inside the loop so that it lasts for one case only and is gone before the next
        // one sets up its own refusal.
        const zk::test::RefusedStep refused(catalog, c.refusal, 2001);
        // The fault is placed by counting fetches: with 1 the second fetch fails, with 8 the
        // ninth. Adding or removing a read in the creation shifts which one is hit, so the count
        // in the table must follow; the expected log line shows when it no longer fits.
        if (!*c.refusal) zk::db::faults::injectAfter(Point::Fetch, c.passes, 1025);
        CreateArchGroupCopyArgs_t a = args("Second");
        c.change(a);
        CreateArchGroupCopyRet_t ret;
        EXPECT_EQ(create(a, ret), c.status);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(state(), before);
    }
}

// The caller's transaction must outlive both a successful and a failed creation, so both are run
// inside it before anything is committed.
TEST_F(CopiesTest, CallersTransactionIsNeitherCommittedNorRolledBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CreateArchGroupCopyArgs_t a = args("InTran");
    a.tran = &tran;
    CreateArchGroupCopyRet_t ret;
    ASSERT_EQ(create(a, ret), 0u);
    CreateArchGroupCopyArgs_t duplicate = args("InTran");
    duplicate.tran = &tran;
    // The first copy is not committed yet, but the name check sees it because both requests use
    // the same transaction.
    EXPECT_EQ(create(duplicate, ret), 7u);
    // Still active after the failure, so the refused duplicate did not end it; the commit below
    // then has to keep the first copy.
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(count("archGroupCopy WHERE name = 'InTran'"), 1);
}

// Ids too wide for their columns name no policy, drive pool or media group:
// the creation is refused and makes nothing, never under the rows of the low
// halves (policy 10, drive pool 5).
TEST_F(CopiesTest, IdsTooWideForTheirColumnsNameNoRow) {
    // Two to the power of 32, whose low 32 bits are all 0. Adding 10 gives an id that would turn
    // into 10, the existing policy, if it were cut to 32 bits.
    constexpr uint64_t kTooWide = uint64_t{1} << 32;
    const struct {
        const char* name;
        // A pointer to the member lets the loop set one id per case. The others keep their
        // defaults, which is why the log lines show 0 for the id that was not given.
        uint64_t CreateArchGroupCopyArgs_t::*id;
        uint64_t value;
        const char* line;
    } cases[] = {
        {"policy", &CreateArchGroupCopyArgs_t::archGroupId, kTooWide + 10,
         "Error fetching cursor for archive group table in ArMgrHX::createArchGroupCopy()"},
        {"drive pool", &CreateArchGroupCopyArgs_t::drivePoolId, kTooWide + 5,
         "Drive pool [4294967301] or spare media group [0] of new copy [Wide] names none"},
        {"spare media group", &CreateArchGroupCopyArgs_t::spareMediaGroupId, kTooWide + 6,
         "Drive pool [0] or spare media group [4294967302] of new copy [Wide] names none"},
    };
    for (const auto& c : cases) {
        log.clear();
        CreateArchGroupCopyArgs_t a = args("Wide");
        a.*c.id = c.value;
        CreateArchGroupCopyRet_t ret;
        EXPECT_EQ(create(a, ret), 2u) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name;
        // ret is new for each case, so a 0 here means that the refused creation reported no copy
        // id.
        EXPECT_EQ(ret.archCopyId, 0) << c.name;
        EXPECT_EQ(count("archGroupCopy"), 0) << c.name;
        EXPECT_EQ(count("MMMediaGroup"), 0) << c.name;
    }
}

}  // namespace
