// The archive-file list by time: the rules of the list over the procedure's
// rows (from a stand-in), and the catalogue's own procedure on a small cycle.
#include <string>
#include <vector>

#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileListByTimeMsgs.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace {

using afilequeriestest::BodyStandIn;
namespace col = zkfam::ArchFileListByTime_col;

struct CannedRow {
    int archFileId, jobId, backupLevel;
};
std::vector<CannedRow> gRows;
zk::db::DBRowValues gInputs;

int cannedBody(zk::db::ProcCall& call) {
    gInputs = call.inputs();
    for (const CannedRow& canned : gRows) {
        // Each column starts at 0, so the ones not set below, the copy id among them, read as 0
        // and cannot be what a test tells rows apart by.
        zk::db::DBRowValues row(zkfam::ArchFileListByTime_columnCount, 0LL);
        row[col::archFileId] = static_cast<long long>(canned.archFileId);
        row[col::name] = "af" + std::to_string(canned.archFileId);
        row[col::quadrelId] = 2LL;
        row[col::jobId] = static_cast<long long>(canned.jobId);
        row[col::backupLevel] = static_cast<long long>(canned.backupLevel);
        call.yield(std::move(row));
    }
    // The body succeeds even when it yielded nothing, so the 100 expected for an empty list does
    // not come from this return value.
    return zk::db::DB_OK;
}

// Keeps order and repeats, so that comparing the ids also checks sorting and the dropping of
// repeats.
std::vector<int> idsOf(const GetArchFileListByTimeRetHX_t& ret) {
    std::vector<int> ids;
    for (const ArchFileListByTime_t& row : ret.afiles) ids.push_back(row.archFileId);
    return ids;
}

class ArchFileListByTimeTest : public afilequeriestest::ByTimeTest {
protected:
    // A row's values past its keys, and those of its file and copy in the catalogue.
    static std::string valuesOf(const ArchFileListByTime_t& r) {
        // These twelve values must stay in the order of the SELECT in cataloguedValuesOf, because
        // the two strings are compared whole.
        return std::string(r.name) + " " + std::to_string(r.archGroupId) + " " + std::to_string(r.appId) + " " +
               std::to_string(r.fileType) + " " + std::to_string(r.createTime) + " " + std::to_string(r.jobId) +
               " " + std::to_string(r.backupLevel) + " " + std::to_string(r.physicalSize) + " " +
               std::to_string(r.logicalSize) + " " + std::to_string(r.isSnapData) + " " +
               std::to_string(r.isSnapCopy) + " " + std::to_string(r.AFFlags);
    }
    std::string cataloguedValuesOf(const ArchFileListByTime_t& r) {
        // A null size would make the whole concatenated text null, hence the COALESCE to 0. The
        // copy group's isSnapCopy is selected twice, to match both isSnapData and isSnapCopy of
        // the row. The key includes quadrelId because a file id can exist in two deployments, as
        // 45 does below.
        return catalog.text(
            "SELECT AF.name || ' ' || AF.archGroupId || ' ' || AF.appId || ' ' || AF.fileType || ' ' || AF.cTime ||"
            " ' ' || AF.jobId || ' ' || AF.backupLevel || ' ' || COALESCE(C.physicalSize, 0) || ' ' ||"
            " COALESCE(C.logicalSize, 0) || ' ' || G.isSnapCopy || ' ' || G.isSnapCopy || ' ' || AF.flags"
            " FROM archFile AF JOIN archFileCopy C ON C.archFileId = AF.id AND C.quadrelId = AF.quadrelId"
            " JOIN archGroupCopy G ON G.id = C.archCopyId WHERE AF.id = " +
            std::to_string(r.archFileId) + " AND AF.quadrelId = " + std::to_string(r.quadrelId) +
            " AND C.archCopyId = " + std::to_string(r.copyId));
    }
};

TEST_F(ArchFileListByTimeTest, ListRestartsAtEachNewFullJobAndDropsRepeats) {
    BodyStandIn standIn("archFileListByTime", &cannedBody);
    // Each is {file, job, level}, where level 1 is a full. a2 is a second file of a's job 7, which
    // lets a case tell a new full job from more of the same one.
    const CannedRow a{1, 7, 1}, b{2, 8, 2}, c{3, 9, 1}, d{4, 10, 2}, a2{5, 7, 1};
    struct Case {
        const char* what;
        int appTypeId;
        std::vector<CannedRow> rows;
        int status;
        std::vector<int> listed;
    };
    // For a, b, b, c, d an ordinary type lists 1 and 2, drops the second 2, starts again at 3
    // because job 9 is a new full, then adds 4: {3, 4}. In a, b, a2, d the full a2 follows job 8
    // but belongs to job 7, which began the list, so nothing restarts. Comparing with the
    // preceding row's job instead would give {5, 4}. A repeat is dropped only directly after its
    // twin, so b, d, b stays whole.
    const Case cases[] = {
        {"an ordinary type keeps the last cycle", 33, {a, b, b, c, d}, 0, {3, 4}},
        {"type 22 keeps every row", 22, {a, b, b, c, d}, 0, {1, 2, 2, 3, 4}},
        {"type 37 too", 37, {a, b, b, c, d}, 0, {1, 2, 2, 3, 4}},
        {"type 61 too", 61, {a, b, b, c, d}, 0, {1, 2, 2, 3, 4}},
        {"type 62 too", 62, {a, b, b, c, d}, 0, {1, 2, 2, 3, 4}},
        {"type 80 too", 80, {a, b, b, c, d}, 0, {1, 2, 2, 3, 4}},
        {"type 103 too", 103, {a, b, b, c, d}, 0, {1, 2, 2, 3, 4}},
        {"a second full file of the full job", 33, {a, b, a2, d}, 0, {1, 2, 5, 4}},
        {"a repeat only of the last row added", 33, {b, d, b}, 0, {2, 4, 2}},
        {"a negative id after the first row", 33, {a, {-7, 7, 2}}, 0, {1, -7}},
        {"a first row of id 0 is no status row", 33, {{0, 7, 1}}, 0, {0}},
        {"no rows", 33, {}, 100, {}},
    };
    for (const Case& c : cases) {
        gRows = c.rows;
        // Fresh arguments for each case, because the call writes defaults back into them.
        GetArchFileListByTimeArgsHX_t args;
        args.appId = 500;
        args.appTypeId = c.appTypeId;
        // A positive time is used as given; 0 or a negative one would be replaced by the current
        // time.
        args.beforeTime = 5000;
        GetArchFileListByTimeRetHX_t ret;
        EXPECT_EQ(hx.getArchFileListByTime(&args, &ret), c.status) << c.what;
        EXPECT_EQ(idsOf(ret), c.listed) << c.what;
    }
}

TEST_F(ArchFileListByTimeTest, StatusRowEndsTheListWithItsLine) {
    BodyStandIn standIn("archFileListByTime", &cannedBody);
    const struct {
        // A negative file id in the first row is a status, not a file. The log line shows it
        // without its sign, so -105 appears as [105], and -100 is the one here that logs nothing.
        int status;
        const char* line;  // nullptr: none
    } cases[] = {
        {-100, nullptr},
        {-101, "ArchFileListByTime returned error [101] No CycleNumber found"},
        {-102, "ArchFileListByTime returned error [102] No jobs found"},
        {-105, "ArchFileListByTime returned error [105] Unknown error"},
    };
    for (const auto& c : cases) {
        // The ordinary row after the status row must not be listed: the status ends the list.
        gRows = {{c.status, 0, 0}, {1, 7, 1}};
        capture.clear();
        GetArchFileListByTimeArgsHX_t args;
        // Type 22 keeps all rows, so the empty list below is the work of the status row and not of
        // a restart or a dropped repeat.
        args.appTypeId = 22;
        GetArchFileListByTimeRetHX_t ret;
        // The caller gets 100 whatever the status was; the log is what tells the reasons apart.
        EXPECT_EQ(hx.getArchFileListByTime(&args, &ret), 100) << c.status;
        EXPECT_TRUE(ret.afiles.empty()) << c.status;
        EXPECT_EQ(capture.contains("returned error"), c.line != nullptr) << c.status;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.status;
        }
    }
}

TEST_F(ArchFileListByTimeTest, DefaultsAreWrittenBackAndInputsPassedInOrder) {
    BodyStandIn standIn("archFileListByTime", &cannedBody);
    gRows = {{1, 7, 1}};
    // Both 0 and a negative time count as not given.
    for (int64_t before : {0, -5}) {
        GetArchFileListByTimeArgsHX_t args;
        // Each input gets a different number, so two swapped inputs would show in the comparison
        // below. Input 11, includeAgedData, is left unset to exercise its default.
        args.appId = 1;
        args.backupSetId = 2;
        args.instanceId = 3;
        args.appTypeId = 4;
        args.clientId = 5;
        args.dataType = 6;
        args.beforeTime = before;
        args.input8 = 8;
        args.maxNumOfAfiles = 9;
        args.copyPrecedence = 10;
        args.includeReplacedIndexFiles = 12;
        args.input13 = 13;
        // Taken before the call, so the time filled in cannot be earlier even if the second
        // changes in between.
        const int64_t now = zk::seams::nowSeconds();
        GetArchFileListByTimeRetHX_t ret;
        ASSERT_EQ(hx.getArchFileListByTime(&args, &ret), 0);
        EXPECT_GE(args.beforeTime, now) << before;
        EXPECT_EQ(args.includeAgedData, 0) << "the option";
        // The filled-in time is not known beforehand, so it is read back from args. The 0 in
        // eleventh place is the default of includeAgedData.
        const zk::db::DBRowValues expected = {1LL, 2LL, 3LL, 4LL, 5LL, 6LL, static_cast<long long>(args.beforeTime),
                                              8LL, 9LL, 10LL, 0LL, 12LL, 13LL};
        EXPECT_EQ(gInputs, expected);
    }

    // A fetch that fails part-way keeps the rows listed before it.
    gRows = {{1, 7, 1}, {2, 8, 2}, {3, 9, 2}};
    // Two fetches succeed and the third fails with 2011, so rows 1 and 2 are listed and row 3 is
    // not. A caller can therefore hold a partial list beside an error status.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 2011);
    GetArchFileListByTimeArgsHX_t args;
    args.includeAgedData = 0;
    GetArchFileListByTimeRetHX_t ret;
    EXPECT_EQ(hx.getArchFileListByTime(&args, &ret), 2011);
    EXPECT_EQ(idsOf(ret), (std::vector<int>{1, 2}));
}

// Subclient 500: job 1 full (1 at 100, on both copies), job 2 incremental (2 at
// 200), job 3 full (3 at 300, 4 at 310), job 4 incremental (5 at 400, on
// an aged copy only); subclient 501 has an incremental only.
TEST_F(ArchFileListByTimeTest, CatalogueListsTheCycleCurrentAtTheTime) {
    // Times are spaced so that the cases' limits fall between jobs: 50 lies before any file, 250
    // after the first cycle's incremental at 200 but before the second full at 300.
    afile({.id = 1, .appId = 500, .fileType = 1, .cTime = 100, .jobId = 1, .backupLevel = 1});
    afile({.id = 2, .appId = 500, .fileType = 1, .cTime = 200, .jobId = 2, .backupLevel = 2});
    afile({.id = 3, .appId = 500, .fileType = 1, .cTime = 300, .jobId = 3, .backupLevel = 1});
    afile({.id = 4, .appId = 500, .fileType = 1, .cTime = 310, .jobId = 3, .backupLevel = 1});
    afile({.id = 5, .appId = 500, .fileType = 1, .cTime = 400, .jobId = 4, .backupLevel = 2});
    afile({.id = 6, .appId = 501, .fileType = 1, .cTime = 150, .jobId = 5, .backupLevel = 2});
    for (int id : {1, 2, 3, 4}) copy(id, 101);
    // File 1 alone has a second copy, which gives the list one repeat to drop and leaves {1} when
    // copy 2 is asked for.
    copy(1, 102);
    // The flag 0x100 makes this copy aged, so file 5 appears only when aged data is included.
    copy(5, 101, 0x100);
    // File 6 has a readable copy, so what subclient 501 lacks is a full and not a copy.
    copy(6, 101);
    struct Case {
        const char* what;
        int appId, appTypeId;
        int64_t beforeTime;
        int includeAged, copyPrecedence;
        int status;
        std::vector<int> listed;
        const char* line;
    };
    // At 250 the newest full is job 1, so the procedure's rows are file 1 on two copies, then file
    // 2. Type 33 drops the repeat, {1, 2}, while type 22 keeps it, {1, 1, 2}. Asking for copy 3
    // finds the cycle but no copy of it: the status is 100 as for the errors, yet no line is
    // logged.
    const Case cases[] = {
        {"the first cycle, both copies of its full", 500, 33, 250, 0, 0, 0, {1, 2}, nullptr},
        {"the first cycle on copy 2", 500, 33, 250, 0, 2, 0, {1}, nullptr},
        {"the newest cycle, aged data left out", 500, 33, 1000, 0, 0, 0, {3, 4}, nullptr},
        {"the newest cycle with aged data", 500, 33, 1000, 1, 0, 0, {3, 4, 5}, nullptr},
        {"type 22 keeps both copies", 500, 22, 250, 0, 0, 0, {1, 1, 2}, nullptr},
        {"before the first full", 500, 33, 50, 0, 0, 100, {}, "[101] No CycleNumber found"},
        {"a subclient without full", 501, 33, 1000, 0, 0, 100, {}, "[101] No CycleNumber found"},
        {"a subclient without files", 502, 33, 1000, 0, 0, 100, {}, "[102] No jobs found"},
        {"no readable copy of the cycle", 500, 33, 1000, 0, 3, 100, {}, nullptr},
    };
    for (const Case& c : cases) {
        capture.clear();
        GetArchFileListByTimeArgsHX_t args;
        args.appId = c.appId;
        args.appTypeId = c.appTypeId;
        args.dataType = 1;
        args.beforeTime = c.beforeTime;
        args.includeAgedData = c.includeAged;
        args.copyPrecedence = c.copyPrecedence;
        GetArchFileListByTimeRetHX_t ret;
        EXPECT_EQ(hx.getArchFileListByTime(&args, &ret), c.status) << c.what;
        EXPECT_EQ(idsOf(ret), c.listed) << c.what;
        EXPECT_EQ(capture.contains("returned error"), c.line != nullptr) << c.what;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.what;
        }
    }
    // The whole backup set when no subclient is named.
    GetArchFileListByTimeArgsHX_t bySet;
    // With appId left unset, the set's newest full by 250, file 1 at 100, starts the cycle for all
    // its subclients. File 6 of subclient 501, at 150, is thus listed between 1 and 2 although 501
    // has no full.
    bySet.backupSetId = 1;
    bySet.appTypeId = 33;
    bySet.dataType = 1;
    bySet.beforeTime = 250;
    bySet.includeAgedData = 0;
    GetArchFileListByTimeRetHX_t ret;
    EXPECT_EQ(hx.getArchFileListByTime(&bySet, &ret), 0);
    EXPECT_EQ(idsOf(ret), (std::vector<int>{1, 6, 2}));
    EXPECT_EQ(std::string(ret.afiles[0].name), "afile");
}

// Every row of the procedure (type 22 keeps them all). Subclient 510 (client
// 901, type 22, instance 7, backup set 2): 40 an incremental at 50, 41 a full
// at 100, the invalid full 43 at 300; job 45's full files 46 at 180 and 45 at
// 200 beside job 44's full 44 at 200 (also on copy 2), and its index 49 at
// 205; the invalid 47 at 210; 48 at 220, whose copy 2 is invalid, and the
// replaced index 54 at 221. Deployment
// 3 has a file 42 of a job 45 at 60, a copy row of a file 48 and an
// incremental 45 of its job 49 at 200 on copy 2. Jobs 44 and
// 48 were snapshots (op types 59 and 65), deployment 3's job 45 too.
// Subclients 511 (instance 8), 512 (client 902) and 513 (type 29) each have
// a full at 250; 514 (instance 1) a full at 240; subclient 1 (client 903) a
// full at 150; 510 also a block-level index full 55 at 230. Client 904 has
// no file in instance 1 of type 22, only in instance 3 (62) and of type 29 (63).
TEST_F(ArchFileListByTimeTest, CatalogueChoosesTheCycleAndItsRows) {
    // Deployment 3's rows reuse ids of deployment 2 to catch joins on the id alone. Job 45's
    // snapshot entry belongs to deployment 3, so files 45 and 46 must still show no snapshot. Its
    // file 42 at 60 must not pull the start of job 45's cycle back from 180 to 60, which would let
    // in the full 41 at 100.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (510, 901, 22, 7, 2),"
        " (511, 901, 22, 8, 3), (512, 902, 22, 7, 4), (513, 901, 29, 7, 5);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (42, 'there', 3, 10, 510, 1, 60, 45, 1, 1), (45, 'there', 3, 10, 510, 1, 200, 49, 2, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid) VALUES (42, 3, 101, 0, 1),"
        " (48, 2, 102, 0, 0), (48, 3, 103, 0, 1), (45, 3, 102, 0, 1);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, opType) VALUES (44, 2, 59), (48, 2, 65), (45, 3, 59);"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (1, 903, 22, 7, 9),"
        " (514, 901, 22, 1, 6), (515, 904, 22, 1, 7), (516, 904, 22, 3, 7), (517, 904, 29, 1, 7)");
    // An incremental older than the subclient's first full, so no cycle below should contain it.
    afile({.id = 40, .appId = 510, .fileType = 1, .cTime = 50, .jobId = 40, .backupLevel = 2});
    afile({.id = 41, .appId = 510, .fileType = 1, .cTime = 100, .jobId = 41, .backupLevel = 1});
    afile({.id = 43, .appId = 510, .fileType = 1, .cTime = 300, .jobId = 43, .backupLevel = 1, .isValid = 0});
    afile({.id = 44, .appId = 510, .fileType = 1, .cTime = 200, .jobId = 44, .backupLevel = 1});
    afile({.id = 45, .appId = 510, .fileType = 1, .cTime = 200, .jobId = 45, .backupLevel = 1});
    afile({.id = 46, .appId = 510, .fileType = 1, .cTime = 180, .jobId = 45, .backupLevel = 1});
    afile({.id = 47, .appId = 510, .fileType = 1, .cTime = 210, .jobId = 47, .backupLevel = 2, .isValid = 0});
    afile({.id = 48, .appId = 510, .fileType = 1, .cTime = 220, .jobId = 48, .backupLevel = 2});
    afile({.id = 49, .appId = 510, .fileType = 2, .cTime = 205, .jobId = 45, .backupLevel = 1});
    afile({.id = 54, .appId = 510, .fileType = 34, .cTime = 221, .jobId = 48, .backupLevel = 2});
    afile({.id = 51, .appId = 511, .fileType = 1, .cTime = 250, .jobId = 51, .backupLevel = 1});
    afile({.id = 52, .appId = 512, .fileType = 1, .cTime = 250, .jobId = 52, .backupLevel = 1});
    afile({.id = 53, .appId = 513, .fileType = 1, .cTime = 250, .jobId = 53, .backupLevel = 1});
    afile({.id = 55, .appId = 510, .fileType = 6, .cTime = 230, .jobId = 55, .backupLevel = 1});
    afile({.id = 60, .appId = 1, .fileType = 1, .cTime = 150, .jobId = 60, .backupLevel = 1});
    afile({.id = 61, .appId = 514, .fileType = 1, .cTime = 240, .jobId = 61, .backupLevel = 1});
    afile({.id = 62, .appId = 516, .fileType = 1, .cTime = 100, .jobId = 62, .backupLevel = 1});
    afile({.id = 63, .appId = 517, .fileType = 1, .cTime = 100, .jobId = 63, .backupLevel = 1});
    // The invalid files 43 and 47 get a copy as well, so that their own invalid mark is what keeps
    // them out.
    for (int id : {40, 41, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 55, 60, 61, 62, 63}) copy(id, 101);
    copy(44, 102);
    // snapJob is compared with the row's wasOriginalJobSnapBackup.
    struct Row {
        int archFileId, copyId, snapJob;
        bool operator==(const Row&) const = default;
    };
    // Fulls 44 and 45 tie at 200 and job 45 is taken. Its earliest file, 46 at 180, opens the
    // cycle, so job 44 is listed too. Rows run by time, then file, then copy. {45, 102, 0} is
    // deployment 3's file 45, which has its own row on copy 2. File 48 has one row, since its copy
    // 2 is invalid and the copy 103 row is of another deployment.
    const std::vector<Row> cycle45 = {{46, 101, 0}, {44, 101, 1}, {44, 102, 1},
                                      {45, 101, 0}, {45, 102, 0}, {48, 101, 1}};
    struct Case {
        const char* what;
        int appId, backupSetId, clientId, appTypeId, instanceId;
        int64_t beforeTime;
        std::vector<Row> rows;
        // Defaults let most cases leave out copy, type and line; the cases that need them give all
        // the values before them too.
        int copyPrecedence = 0;
        int dataType = 1;
        const char* line = nullptr;  // of an empty list
    };
    // The limit is inclusive: at 180, file 46 is already the newest full. Instance 0 means all
    // instances, so client 901 answers file 51 at 250, but instance 1 is an ordinary one and
    // answers 61. Any type also counts the block-level index 55, a full at 230, which starts a
    // cycle of its own and leaves the earlier rows out. Client 904 has files in another instance
    // and of another type, neither of which may be taken.
    const Case cases[] = {
        {"the subclient's newest cycle", 510, 0, 0, 22, 0, 1000, cycle45},
        {"a full at the time", 510, 0, 0, 22, 0, 180, {{46, 101, 0}}},
        {"the backup set's", 0, 2, 0, 22, 0, 1000, cycle45},
        {"the client's of the type and instance", 0, 0, 901, 22, 7, 1000, cycle45},
        {"the client's of the type in every instance", 0, 0, 901, 22, 0, 1000, {{51, 101, 0}}},
        {"the client's of the type in instance 1", 0, 0, 901, 22, 1, 1000, {{61, 101, 0}}},
        {"subclient 1", 1, 0, 0, 22, 0, 1000, {{60, 101, 0}}},
        {"copy 1", 510, 0, 0, 22, 0, 1000, {{46, 101, 0}, {44, 101, 1}, {45, 101, 0}, {48, 101, 1}}, 1},
        {"any type", 510, 0, 0, 22, 0, 1000, {{55, 101, 0}}, 0, 0},
        {"nothing in the client's instance 1 of the type", 0, 0, 904, 22, 1, 1000, {}, 0, 1, "No jobs found"},
    };
    for (const Case& c : cases) {
        GetArchFileListByTimeArgsHX_t args;
        args.appId = c.appId;
        args.backupSetId = c.backupSetId;
        args.clientId = c.clientId;
        args.appTypeId = c.appTypeId;
        args.instanceId = c.instanceId;
        args.dataType = c.dataType;
        args.beforeTime = c.beforeTime;
        args.copyPrecedence = c.copyPrecedence;
        args.includeAgedData = 0;
        GetArchFileListByTimeRetHX_t ret;
        capture.clear();
        EXPECT_EQ(hx.getArchFileListByTime(&args, &ret), c.rows.empty() ? 100 : 0) << c.what;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.what;
        }
        std::vector<Row> rows;
        for (const ArchFileListByTime_t& row : ret.afiles) {
            rows.push_back({row.archFileId, row.copyId, row.wasOriginalJobSnapBackup});
            // Each row is checked against the catalogue by its file, deployment and copy, so a
            // value taken from a neighbouring copy or deployment shows up.
            EXPECT_EQ(valuesOf(row), cataloguedValuesOf(row)) << c.what << ": " << row.archFileId;
        }
        // Compared in order and with both copies of a file, as type 22 keeps all rows.
        EXPECT_EQ(rows, c.rows) << c.what;
    }

    // Index files, with the replaced ones when asked for; job 56's replaced
    // index 56 of a full at 225 then starts a cycle of its own.
    afile({.id = 56, .appId = 510, .fileType = 34, .cTime = 225, .jobId = 56, .backupLevel = 1});
    // Inserted after the cases above, and given a readable copy so that its type decides whether
    // it is seen.
    copy(56, 101);
    // Without replaced files, 49 at 205 is the index to list: 54 and 56 are passed over, and so is
    // the block-level 55. With them, 224 falls just before file 56 at 225, so the cycle of 49 also
    // holds the incremental 54 at 221. At 1000 the full 56 is the newest and leaves both out.
    const struct {
        int replaced;
        int64_t beforeTime;
        std::vector<int> listed;
    } indexCases[] = {{0, 1000, {49}}, {1, 224, {49, 54}}, {1, 1000, {56}}};
    for (const auto& c : indexCases) {
        GetArchFileListByTimeArgsHX_t args;
        args.appId = 510;
        args.appTypeId = 22;
        args.dataType = 2;
        args.beforeTime = c.beforeTime;
        args.includeAgedData = 0;
        args.includeReplacedIndexFiles = c.replaced;
        GetArchFileListByTimeRetHX_t ret;
        EXPECT_EQ(hx.getArchFileListByTime(&args, &ret), 0) << c.replaced << " " << c.beforeTime;
        EXPECT_EQ(idsOf(ret), c.listed) << c.replaced << " " << c.beforeTime;
    }
}

}  // namespace
