// Reader information, the same for every kind: the catalogue's rows of a
// reader become one record of the kind with the reservation of the copy it
// reads (and, where readers write copies, one entry per destination copy);
// rows without a reservation add nothing, the first row of a reader wins, and
// a reader asked for that no row names gets a bare record.
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/streamreaders/StreamReaderKinds.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace streamreadertest {
namespace {

using namespace replicatetest;
using zk::db::faults::Point;

// One line of a table of checks: the loops over these tables compare value with expected and print
// name on a mismatch, so a failure says which member is off and the remaining members are still
// checked.
struct Field {
    const char* name;
    int value, expected;
};

// Reader 1 reads the source copy with its stream reserved, reader 2 reads the
// other source copy and holds no reservation, reader 3 reads it reserved.
// Neither the next job's reader 4 nor, where readers only read, a row of
// reader 5 naming a destination copy is a reader of the job.
template <class Kind>
class ReaderInfo : public StreamReaders<Kind> {
protected:
    // Runs for each test of each kind, after the kind's own set-up. The values given to the source
    // copy, the pools and the media groups are the ones the tests look for in the records, so a
    // change here has to be carried into their tables of expected values.
    ReaderInfo() {
        const std::string source = std::to_string(Kind::kSourceCopy);
        // 262144 is the 0x40000 the tests expect as dedupe flags. The multiplexing of 3 is set for
        // all kinds, though only a kind with kReadsMaxMultiplex reports it; the others must give
        // 0.
        this->exec("UPDATE archGroupCopy SET flags = 4, dedupeFlags = 262144, maxMultiplex = 3 WHERE id = " + source);
        this->exec("INSERT INTO APP_Client (id, name) VALUES (21, 'maSource'), (22, 'maDest')");
        this->exec("INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (40, 3), (41, 1)");
        // Each pool gets two media groups, the higher id listed first: 52 then 50 for pool 40, 53
        // then 51 for pool 41. The tests expect 50 and 51, so the lowest id has to be chosen, not
        // the first one listed.
        this->exec(
            "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (52, 40), (50, 40), (53, 41), (51, 41)");
        this->addReader(1);
        this->addReader(2, Kind::kOtherSourceCopy);
        this->addReader(3, Kind::kOtherSourceCopy);
        // Only a source RC id, 5, is given; the destination's stays 0. Reader 3 is thus the case
        // of a reservation held on one side alone.
        this->reserve(3, 5);
        const std::string columns = "INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, "
                                    "QuadrelId, Status, SrcRCId, DestRCId) VALUES (";
        // This row has status 1 and both RC ids, so it would pass as a reserved reader: nothing
        // but its job id keeps it out of the answers.
        this->exec(columns + std::to_string(Kind::kJob + 1) + ", " + source + ", " + std::to_string(Kind::kDestCopy) +
                   ", 4, 2, 1, 6, 7)");
        // Reader 5 belongs to the job itself and has both RC ids, so for the kinds that only read,
        // its destination copy 12 is the one thing that rules it out.
        if (Kind::kDestCopy == 0)
            this->exec(columns + std::to_string(Kind::kJob) + ", " + source + ", 12, 5, 2, 1, 8, 9)");
    }
    // Reader 1's rows get its source reservation, and their destinations one each.
    void reserveReaderOne() {
        // The comparison inside DestRCId counts as 1 or 0 in SQL, so a reader writing two copies
        // gets 80 on the first destination's row and 81 on the second's. Rows added after this
        // call are not touched, so they have to be in place before it. Kinds that only read get
        // the destination columns filled too, and must still report no destination entries.
        this->exec("UPDATE ArchJobStreamStatus SET Status = 1, SrcStreamNum = 2, SrcReservationId = 60, SrcRCId = 70, "
                   "SrcMAId = 21, SrcDrivePoolId = 40, SegmentId = 4, DestStreamNum = 3, DestReservationId = 61, "
                   "DestRCId = 80 + (DestCopyId = " + std::to_string(Kind::kSecondDestCopy) + "), DestMAId = 22, "
                   "DestDrivePoolId = 41 WHERE StreamReaderId = 1");
    }
    // A row of the scripted look-up: a reader, the copies it reads and
    // writes, the two RC ids, and a name that tells the rows apart.
    static DBRowValues lookUpRow(long long reader, long long source, long long dest, long long srcRC,
                                 long long destRC, const std::string& name) {
        // Columns are matched by name: those not listed here stay 0 or empty, and a listed name
        // that the kind's look-up lacks is skipped, which lets one list serve all kinds. Both copy
        // names get the same text, so either side shows which row it came from.
        return StreamReaders<Kind>::readersRow({{"o_StreamReaderId", reader}, {"o_SrcCopyId", source},
                                                {"o_SrcCopyName", name}, {"o_SrcRCId", srcRC},
                                                {"o_DestCopyId", dest}, {"o_DestCopyName", name},
                                                {"o_DestRCId", destRC}});
    }
};
TYPED_TEST_SUITE(ReaderInfo, AllKinds, KindName);

// Follows one reservation from the catalogue rows into the record. Reader 1 holds source and
// destination values that differ, so a value taken from the wrong side shows up in the table
// below.
TYPED_TEST(ReaderInfo, TheReservationFillsTheSourceSide) {
    this->reserveReaderOne();
    typename TypeParam::Handler handler;
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(TypeParam::kJob, readers));
    // Reader 2 is missing because it has neither RC id. The ids come out in ascending order
    // because the readers are kept in a map.
    EXPECT_EQ(this->ids(readers), "1,3");
    const AMStreamReaderInfo& reader = readers.at(1);
    const AMCopyReservationInfo& source = reader.srcCopy;
    EXPECT_EQ(reader.storagePolicyName, "SP1");
    EXPECT_EQ(source.copyName, "copy" + std::to_string(TypeParam::kSourceCopy));
    EXPECT_EQ(source.mediaAgentName, "maSource");
    EXPECT_EQ(reader.destCopies.size(), TypeParam::kDestCopy ? 1u : 0u);
    // Status is still 1 here because this form of the look-up does not mark readers initialized;
    // marking would make it 2. Encryption and key length are 0 as the fixture sets neither on the
    // source copy.
    const Field fields[] = {
        {"reader", reader.streamReaderId, 1}, {"job", reader.jobId, TypeParam::kJob},
        {"reader kind", reader.opType, TypeParam::kReaderKind}, {"deployment", reader.quadrelId, 2},
        {"spare", reader.spareInt, 0}, {"status", reader.status, 1}, {"segment", reader.currentSegmentId, 4},
        {"policy", reader.storagePolicyId, kPolicy}, {"copy", source.copyId, TypeParam::kSourceCopy},
        {"copy flags", source.copyFlags, 4}, {"dedupe flags", source.dedupeFlags, 0x40000},
        {"stream", source.streamNum, 2}, {"media agent", source.mediaAgentId, 21},
        {"drive pool", source.drivePoolId, 40}, {"drive pool type", source.drivePoolType, 3},
        {"media group", source.mediaGroupId, 50}, {"reservation", source.reservationId, 60},
        {"RC id", source.rcId, 70}, {"multiplexing", source.maxMultiplex, TypeParam::kReadsMaxMultiplex ? 3 : 0},
        {"encryption", source.encType, 0}, {"key length", source.encKeyLen, 0},
        {"source's source RC id", source.srcRCId, 0}, {"source spare", source.spareInt, 0},
    };
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
    EXPECT_EQ(reader.getSourceMAId(), 21);
}

// Reservations on copies the catalogue no longer holds, through drive pools
// it knows nothing of, have zeros in their place.
TYPED_TEST(ReaderInfo, GoneCopiesAndUnknownDrivePoolsGiveZeros) {
    this->reserveReaderOne();
    // The row keeps its RC ids, so it is still a reservation. Only what would be looked up through
    // the copy and the pools can no longer be found.
    this->exec("UPDATE ArchJobStreamStatus SET SrcCopyId = 99, SrcDrivePoolId = 49, DestDrivePoolId = 48 "
               "WHERE StreamReaderId = 1");
    // The guard leaves a destination of 0 alone. Without it, the rows of kinds that only read
    // would become 90 and, like reader 5's row, no longer count as readers of the job.
    this->exec("UPDATE ArchJobStreamStatus SET DestCopyId = DestCopyId + 90 WHERE StreamReaderId = 1 AND "
               "DestCopyId > 0");
    typename TypeParam::Handler handler;
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(TypeParam::kJob, readers));
    ASSERT_EQ(readers.count(1), 1u);
    const AMStreamReaderInfo& reader = readers.at(1);
    const AMCopyReservationInfo& source = reader.srcCopy;
    // The copy id comes from the reservation itself, so it survives although the copy is gone: a
    // failed match must not drop the reader.
    EXPECT_EQ(source.copyId, 99);
    for (int value : {reader.storagePolicyId, source.copyFlags, source.dedupeFlags, source.drivePoolType,
                      source.mediaGroupId, source.maxMultiplex})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(reader.destCopies.size(), TypeParam::kDestCopy ? 1u : 0u);
    for (const auto& [id, d] : reader.destCopies) {
        EXPECT_EQ(id, TypeParam::kDestCopy + 90);
        for (int value : {d.copyFlags, d.dedupeFlags, d.drivePoolType, d.mediaGroupId, d.encType, d.encKeyLen,
                          d.maxMultiplex})
            EXPECT_EQ(value, 0) << id;
    }
}

// Runs one table of filters twice, first without marking and then with it. The two expected lists
// differ because marking reaches rows that the answer leaves out: with no status asked for, reader
// 2 is marked although it holds no reservation and is not returned.
TYPED_TEST(ReaderInfo, FiltersABareRecordAndMarkingInitialized) {
    this->reserveReaderOne();
    typename TypeParam::Handler handler;
    Readers readers;
    // Marking initialized keeps to the same filters: "marked" are the readers it turns initialized.
    const struct {
        const char* name;
        // Zero in any of these means no filter. For the kinds that only read, the destination copy
        // case therefore passes 0 and finds the same readers as the first case.
        int policy, copy, reader, status;
        const char* ids;
        const char* marked;
    } cases[] = {
        {"every reader: the one without reservation adds nothing", 0, 0, 0, 0, "1,3", "1,2,3"},
        {"its policy", replicatetest::kPolicy, 0, 0, 0, "1,3", "1,2,3"},
        {"another policy", 2, 0, 0, 0, "", ""},
        {"the other source copy", 0, TypeParam::kOtherSourceCopy, 0, 0, TypeParam::kReadersOfOtherSourceCopy,
         TypeParam::kDestCopy ? "" : "2,3"},
        {"its destination copy (none: any)", 0, TypeParam::kDestCopy, 0, 0, "1,3", "1,2,3"},
        {"a reader", 0, 0, 3, 0, "3", "3"},
        {"readers holding a reservation", 0, 0, 0, 1, "1,3", "1,3"},
        {"a reader without reservation: a bare record", 0, 0, 2, 0, "2", "2"},
    };
    // The same map is passed in each time, so these checks also need the look-up to replace its
    // contents: the last case expects only reader 2 after earlier ones left 1 and 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, c.policy, c.copy, c.reader, c.status, false, readers));
        EXPECT_EQ(this->ids(readers), c.ids);
    }
    // Relies on the case for reader 2 being the last of the table; with another case after it,
    // at(2) would throw.
    const AMStreamReaderInfo& bare = readers.at(2);
    EXPECT_EQ(bare.streamReaderId, 2);
    EXPECT_EQ(bare.jobId, TypeParam::kJob);
    EXPECT_EQ(bare.opType, TypeParam::kReaderKind);
    EXPECT_EQ(bare.quadrelId, 2);
    EXPECT_EQ(bare.status, 0);
    EXPECT_FALSE(bare.srcCopy.initialized());
    EXPECT_TRUE(bare.destCopies.empty());
    EXPECT_TRUE(this->capture.contains("Failed to get StreamReader information for JobId [" +
                                       std::to_string(TypeParam::kJob) + "] StoragePolicy [0] Copy [0] StreamReader "
                                       "[2] StreamReader Status [0] markInitialized after lookup [false]"));

    // The loop above passed false for marking in each call, so no row may have turned to status 2
    // yet.
    EXPECT_EQ(this->catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE Status = 2"), 0);
    ASSERT_TRUE(handler.getAllocatedResourcesForMA(TypeParam::kJob, readers));
    EXPECT_EQ(this->ids(readers), "1,3");
    // Readers 1 and 3 go from 1 to 2. Reader 2 stays at 0 since this form asks for reserved
    // readers only, and readers 4 and 5 keep their 1 as they are not readers of the job.
    EXPECT_EQ(this->catalog.text("SELECT group_concat(StreamReaderId || ':' || Status) FROM (SELECT DISTINCT "
                                 "StreamReaderId, Status FROM ArchJobStreamStatus ORDER BY 1)"),
              std::string("1:2,2:0,3:2,4:1") + (TypeParam::kDestCopy ? "" : ",5:1"));
    EXPECT_TRUE(this->capture.contains("markInitialized after lookup [true]"));

    // Looks at the whole table, not just the job's rows, so that a reader 4 or 5 marked by mistake
    // would appear in the list.
    const auto marked = [this] {
        return this->catalog.text("SELECT group_concat(StreamReaderId) FROM (SELECT DISTINCT StreamReaderId FROM "
                                  "ArchJobStreamStatus WHERE Status = 2 ORDER BY 1)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", marking");
        // Puts the statuses back before each case. Otherwise the marks of earlier cases would add
        // up and hide a filter that marks too little.
        this->exec("UPDATE ArchJobStreamStatus SET Status = 0 WHERE StreamReaderId = 2");
        this->exec("UPDATE ArchJobStreamStatus SET Status = 1 WHERE StreamReaderId <> 2");
        ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, c.policy, c.copy, c.reader, c.status, true, readers));
        EXPECT_EQ(marked(), c.marked);
    }

    // A reservation on one side, its resource id the first, is a reservation;
    // a reader that only reads holds none on the destination side.
    this->exec("UPDATE ArchJobStreamStatus SET Status = (StreamReaderId <> 2), SrcRCId = (StreamReaderId = 3),"
               " DestRCId = (StreamReaderId = 1) WHERE StreamReaderId IN (1, 2, 3)");
    // The update leaves reader 1 with a destination RC id only and reader 3 with a source one
    // only, both 1, the smallest id that counts. Reader 1 therefore holds a reservation just in
    // the kinds that write copies.
    const std::string holding = TypeParam::kDestCopy ? "1,3" : "3";
    ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, 0, 0, 0, 1, true, readers));
    EXPECT_EQ(this->ids(readers), holding);
    EXPECT_EQ(marked(), holding);
    // Asked for every reader, a row with a resource id on either side is a reader's.
    ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, 0, 0, 0, 0, false, readers));
    // Reader 1 is listed even for kinds that only read: with status 0 its destination RC id of 1
    // is enough, whereas the call with status 1 above left it out.
    EXPECT_EQ(this->ids(readers), "1,3");
}

// Both forms ask for the readers holding resources; only the media agents' form marks them.
TYPED_TEST(ReaderInfo, AllocatedResourceFormsAskForReservedReaders) {
    zk::test::ProcedureStandIn standIn(TypeParam::kReadersFamily.object, &zk::test::recordingBody);
    // The recorded inputs are global and shared by the tests of all kinds, so entries left by an
    // earlier one would spoil the comparison.
    zk::test::g_recordedInputs.clear();
    typename TypeParam::Handler handler;
    Readers readers;
    EXPECT_TRUE(handler.getAllocatedResources(TypeParam::kJob, readers));
    EXPECT_TRUE(handler.getAllocatedResourcesForMA(TypeParam::kJob, readers));
    const long long job = TypeParam::kJob;
    // The fifth input asks for readers holding a reservation and is 1 in both calls. The sixth
    // asks for marking and is the only difference between them.
    EXPECT_EQ(zk::test::g_recordedInputs,
              (std::vector<DBRowValues>{{job, 0LL, 0LL, 0LL, 1LL, 0LL}, {job, 0LL, 0LL, 0LL, 1LL, 1LL}}));
}

// Rows of the scripted look-up.
std::vector<DBRowValues> g_readerRows;

// Stands in for the look-up procedure and ignores its inputs. It is passed as a plain function, so
// the rows reach it through the global, which each test sets before calling the handler.
int scriptedReadersBody(zk::db::ProcCall& call) {
    for (const DBRowValues& row : g_readerRows) call.yield(row);
    return 0;
}

// With the procedure scripted, no filter of its own is at work: dropping unreserved rows, merging
// the rows of a reader and adding the bare record are all seen to be done by the handler.
TYPED_TEST(ReaderInfo, TheFirstRowOfAReaderWinsAndAnAskedReaderAlwaysHasAnEntry) {
    zk::test::ProcedureStandIn standIn(TypeParam::kReadersFamily.object, &scriptedReadersBody);
    // Reader 1's third row differs from the first in source copy (13, not 10) and source RC id (7,
    // not 5), so a later row overwriting the first would show. Reader 2 has no RC id and is
    // dropped, while reader 4 is kept for its destination RC id of 9 alone.
    g_readerRows = {this->lookUpRow(1, 10, 11, 5, 0, "first"), this->lookUpRow(1, 10, 12, 5, 6, "second"),
                    this->lookUpRow(1, 13, 11, 7, 8, "again"), this->lookUpRow(2, 10, 11, 0, 0, "none"),
                    this->lookUpRow(4, 12, 11, 0, 9, "destination only")};
    typename TypeParam::Handler handler;
    Readers readers;
    readers[99].streamReaderId = 99;  // an old entry goes
    ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, 0, 0, 0, 0, false, readers));
    EXPECT_EQ(this->ids(readers), "1,4");
    // Three rows but two destinations: copies 11 and 12 each get an entry, and the third row names
    // 11 again.
    EXPECT_EQ(readers.at(1).destCopies.size(), TypeParam::kDestCopy ? 2u : 0u);
    EXPECT_EQ(readers.at(1).srcCopy.copyName, "first");
    EXPECT_EQ(readers.at(1).srcCopy.rcId, 5);
    EXPECT_EQ(readers.at(4).srcCopy.copyId, 12);

    // The only row is for a reader without a reservation, so it adds nothing. Asking for all
    // readers then gives an empty answer, while asking for reader 12 gives a bare record though no
    // row names it.
    g_readerRows = {this->lookUpRow(3, 10, 11, 0, 0, "unreserved")};
    const struct {
        int readerId;
        const char* ids;
    } cases[] = {{0, ""}, {12, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readerId);
        // Clears the captured log so that each pass is judged by its own lines alone.
        this->capture.clear();
        ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, 0, 0, c.readerId, 0, false, readers));
        EXPECT_EQ(this->ids(readers), c.ids);
        EXPECT_EQ(this->capture.contains("StreamReader [12] StreamReader Status [0] markInitialized after lookup "
                                         "[false]"),
                  c.readerId == 12);
    }
    EXPECT_EQ(readers.at(12).opType, TypeParam::kReaderKind);
}

// A failure midway returns false but does not empty the map, so a caller must go by the return
// value: a map with entries does not mean a complete answer.
TYPED_TEST(ReaderInfo, AFailedFetchKeepsTheReadersReadSoFar) {
    this->reserveReaderOne();
    typename TypeParam::Handler handler;
    Readers readers;
    // Lets one fetch through and fails the next. Reader 1's single row has been read by then and
    // reader 3's has not, hence the answer of just 1.
    zk::db::faults::injectAfter(Point::Fetch, 1, kHardError);
    EXPECT_FALSE(handler.getAllocatedResources(TypeParam::kJob, readers));
    EXPECT_EQ(this->ids(readers), "1");
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
    EXPECT_TRUE(this->capture.contains("Error in stored procedure " +
                                       std::string(TypeParam::kReadersProcedureInErrors) + ": "));

    // The media agent's look-up fails alike.
    zk::db::faults::injectAfter(Point::Fetch, 1, kHardError);
    EXPECT_FALSE(handler.getAllocatedResourcesForMA(TypeParam::kJob, readers));
    EXPECT_EQ(this->ids(readers), "1");
}

// Reader 1 also writes the second destination copy.
template <class Kind>
class DestinationReaders : public ReaderInfo<Kind> {
protected:
    // The base constructor has already added readers 1 to 3, each with one row. The copy's values
    // differ from the source copy's where they can be confused, such as flags 5 against 4 and
    // multiplexing 2 against 3.
    DestinationReaders() {
        this->exec("UPDATE archGroupCopy SET flags = 5, dedupeFlags = 262144, maxMultiplex = 2, encType = 3, "
                   "encKeyLen = 256 WHERE id = " + std::to_string(Kind::kSecondDestCopy));
        // Must come before the reservation, which updates the rows present at that moment; the
        // other way round, this second row would have no RC ids.
        this->addReader(1, Kind::kSourceCopy, Kind::kSecondDestCopy);
        this->reserveReaderOne();
    }
};
TYPED_TEST_SUITE(DestinationReaders, KindsWithDestinations, KindName);

TYPED_TEST(DestinationReaders, EachDestinationCopyIsAnEntryWithItsReservation) {
    typename TypeParam::Handler handler;
    Readers readers;
    ASSERT_TRUE(handler.getAllocatedResources(TypeParam::kJob, readers));
    const AMStreamReaderInfo& reader = readers.at(1);
    ASSERT_EQ(reader.destCopies.size(), 2u);
    const AMCopyReservationInfo& dest = reader.destCopies.at(TypeParam::kSecondDestCopy);
    EXPECT_EQ(dest.copyName, "copy" + std::to_string(TypeParam::kSecondDestCopy));
    EXPECT_EQ(dest.mediaAgentName, "maDest");
    // The RC id of 81 is 80 plus 1 for the second destination, and the first destination's entry
    // keeps 80. Each entry also carries the RC id of the source it is paired with: 70 for reader
    // 1, and 5 for reader 3, whose own destination RC id is 0.
    const Field fields[] = {
        {"destination copy", dest.copyId, TypeParam::kSecondDestCopy}, {"flags", dest.copyFlags, 5},
        {"dedupe flags", dest.dedupeFlags, 0x40000}, {"stream", dest.streamNum, 3},
        {"media agent", dest.mediaAgentId, 22}, {"drive pool", dest.drivePoolId, 41},
        {"drive pool type", dest.drivePoolType, 1}, {"media group", dest.mediaGroupId, 51},
        {"reservation", dest.reservationId, 61}, {"RC id", dest.rcId, 81}, {"paired source RC id", dest.srcRCId, 70},
        {"encryption", dest.encType, 3}, {"key length", dest.encKeyLen, 256},
        {"multiplexing", dest.maxMultiplex, TypeParam::kReadsMaxMultiplex ? 2 : 0}, {"spare", dest.spareInt, 0},
        {"first destination RC id", reader.destCopies.at(TypeParam::kDestCopy).rcId, 80},
        // A source stream alone is a reservation.
        {"reader 3's paired source", readers.at(3).destCopies.at(TypeParam::kDestCopy).srcRCId, 5},
    };
    for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
    // Both destinations go through pool 41 of type 1, so the answer does not depend on which entry
    // is looked at.
    EXPECT_FALSE(reader.isDestinationDrivePoolTypeNAS());
}

TYPED_TEST(DestinationReaders, TheCopyFilterNamesADestinationAndEveryRowOfAReaderCounts) {
    typename TypeParam::Handler handler;
    Readers readers;
    ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, 0, TypeParam::kSecondDestCopy, 0, 0, false, readers));
    // Reader 3 reserves a stream too but writes only the first destination copy, so the filter
    // leaves it out.
    EXPECT_EQ(this->ids(readers), "1");
    ASSERT_TRUE(handler.getAllocatedResourcesForMA(TypeParam::kJob, readers));
    // Reader 1 has one row per destination copy, and marking has to reach both, not just the row
    // its record was started from.
    EXPECT_EQ(this->catalog.scalar("SELECT COUNT(*) FROM ArchJobStreamStatus WHERE StreamReaderId = 1 AND Status = 2"),
              2);

    // Two fetches succeed, which are reader 1's two rows, and the third fails before reader 3 is
    // read. The record kept is therefore complete with both destinations.
    zk::db::faults::injectAfter(Point::Fetch, 2, kHardError);
    EXPECT_FALSE(handler.getAllocatedResources(TypeParam::kJob, readers));
    EXPECT_EQ(this->ids(readers), "1");
    EXPECT_EQ(readers.at(1).destCopies.size(), 2u);
}

// The third row repeats destination 11 with other RC ids. It must be ignored as a whole, even
// though it has a destination RC id and the first row has none.
TYPED_TEST(DestinationReaders, TheFirstRowOfADestinationWins) {
    zk::test::ProcedureStandIn standIn(TypeParam::kReadersFamily.object, &scriptedReadersBody);
    g_readerRows = {this->lookUpRow(1, 10, 11, 5, 0, "first"), this->lookUpRow(1, 10, 12, 5, 6, "second"),
                    this->lookUpRow(1, 10, 11, 7, 8, "again")};
    typename TypeParam::Handler handler;
    Readers readers;
    ASSERT_TRUE(handler.getStreamReaderInfo(TypeParam::kJob, 0, 0, 0, 0, false, readers));
    const AMStreamReaderInfo& reader = readers.at(1);
    ASSERT_EQ(reader.destCopies.size(), 2u);
    EXPECT_EQ(reader.destCopies.at(11).copyName, "first");
    // The 0 comes from the first row; 8 here, or 7 as the source RC id below, would mean the
    // repeated row had replaced it or been merged in.
    EXPECT_EQ(reader.destCopies.at(11).rcId, 0);
    EXPECT_EQ(reader.destCopies.at(11).srcRCId, 5);
    EXPECT_EQ(reader.destCopies.at(12).copyName, "second");
    EXPECT_EQ(reader.destCopies.at(12).rcId, 6);
}

}  // namespace
}  // namespace streamreadertest
