// The DB2 queries on a small catalogue: backup images grouped by timestamp and
// node (with Documentum's names from instance properties), their time bounds,
// and the archive files of archived logs that hold a log number.
#include <ctime>
#include <string>
#include <tuple>
#include <vector>

#include "frame/records/ListQueryArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/afilequeries/DB2QueryRecords.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::DBRowValues;

// The archive files the procedure answers with, and the inputs it was given.
std::vector<DBRowValues> g_imageFiles;
DBRowValues g_imageInputs;

int imageFilesStandIn(zk::db::ProcCall& call) {
    g_imageInputs = call.inputs();
    for (const auto& row : g_imageFiles) call.yield(row);
    return 0;
}

// One row of the procedure: id, name, creation time, attributes, copy flags, size.
DBRowValues imageFile(long long id, const std::string& name, long long cTime = 1000, long long attributes = 0,
                      long long afcFlags = 0, long long size = 10) {
    // The values without a parameter are the same in every row, so two rows differ just in what a
    // test passes. The position of each value matters: the query reads the row by the procedure's
    // column order.
    return {id, 2LL, name, cTime, 1LL, 1LL, 3LL, attributes, afcFlags, 1LL, size};
}

// The prefix joins the two names that SetUp stores, INST and DB. For node 0001 and timestamp
// 20240102030405 the result is INST_DB_NODE0001.20240102030405.
std::string named(const std::string& node, const std::string& timeStamp) {
    return "INST_DB_NODE" + node + "." + timeStamp;
}

// The decimal YYYYMMDDhhmmss of a time in local time, as the query computes it.
long long localTimestamp(time_t when) {
    // Local time is needed here because the query compares in local time; a fixed expected string
    // would hold in one time zone only. The fourteen digits do not fit 32 bits, hence the long
    // long.
    struct tm local {};
    localtime_r(&when, &local);
    char text[32];
    strftime(text, sizeof(text), "%Y%m%d%H%M%S", &local);
    return std::stoll(text);
}

// Instance 3 "INST" and backup set 4 "DB" of client 900; Documentum instance 5.
class DB2Queries : public commontest::CommonTest {
protected:
    // The base class runs first, since the inserts need its database. The globals outlive a test,
    // so they are emptied here; otherwise one test's rows and inputs would show up in the next.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO APP_InstanceName (id, name) VALUES (3, 'INST'), (5, 'docbase');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (4, 'DB');");
        g_imageFiles.clear();
        g_imageInputs.clear();
        // The call hands back the body it replaces. It is kept because TearDown restores it and
        // the catalogue test needs the real procedure.
        original = zk::db::replaceProcedure("archFileForDB2Backupset", &imageFilesStandIn);
    }
    void TearDown() override { zk::db::replaceProcedure("archFileForDB2Backupset", original); }

    // Returned by value, so each test changes its own copy. Client 900, instance 3 and backup set
    // 4 match the rows of SetUp; what is not set here keeps the struct's defaults.
    static GetDB2BackupListArgs_t listArgs() {
        GetDB2BackupListArgs_t args;
        args.client = 900;
        args.appType = 62;
        args.instance = 3;
        args.backupSet = 4;
        return args;
    }

    // Both parameters are copies: the query writes back into its arguments and adds to the list,
    // and the caller's objects must stay as they were. The result check is an EXPECT because a
    // fatal ASSERT cannot be used in a function that returns a value.
    std::vector<std::tuple<std::string, int64_t, int64_t>> imagesOf(GetDB2BackupListArgs_t args,
                                                                    std::vector<DB2BackupListEl_t> list = {}) {
        EXPECT_EQ(hx.getDB2BackupList(&args, &list), 0);
        std::vector<std::tuple<std::string, int64_t, int64_t>> images;
        for (const auto& el : list) images.emplace_back(el.timeStamp, el.nodeNumber, el.numStreams);
        return images;
    }

    using Images = std::vector<std::tuple<std::string, int64_t, int64_t>>;
    zk::db::ProcBody original = nullptr;
};

// Five rows make three images. Rows 1 and 3 share node 0 and timestamp 20240102030405, rows 2 and
// 4 the same timestamp on node 1, and row 5 stands alone, giving stream counts 2, 2 and 1. The
// rows of the two nodes alternate, so grouping only neighbouring rows would fail.
TEST_F(DB2Queries, ImagesAreGroupedByTimestampAndNodeWithTheFirstRowsAttributes) {
    // Rows 1 and 3 differ in attributes, copy flags and size although they join the same image.
    // That shows which of the two supplies the image's values.
    g_imageFiles = {imageFile(1, named("0000", "20240102030405"), 1000, 0xA, 0x100, 70),
                    imageFile(2, named("0001", "20240102030405"), 1000, 0, 0, 80),
                    imageFile(3, named("0000", "20240102030405"), 1000, 0, 0, 90),
                    imageFile(4, named("0001", "20240102030405")), imageFile(5, named("0000", "20240101000000"))};
    GetDB2BackupListArgs_t args = listArgs();
    args.copyPrec = 2;
    // This flag reaches the procedure as its seventh input, with the value 1 rather than 2.
    args.flags = 0x2;
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    std::vector<DB2BackupListEl_t> list;
    ASSERT_EQ(hx.getDB2BackupList(&args, &list), 0);
    EXPECT_EQ(args.includeAgedData, 1);  // the option, written back
    // In order: client, application type, instance, backup set, copy precedence, aged data and the
    // option from the flags. The sixth value is 1 although the test never set it in the arguments;
    // it comes from the global option.
    EXPECT_EQ(g_imageInputs, (DBRowValues{900LL, 62LL, 3LL, 4LL, 2LL, 1LL, 1LL}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::make_tuple(std::string(list[0].timeStamp), list[0].nodeNumber, list[0].numStreams),
              std::make_tuple(std::string("20240102030405"), 0, 2));
    EXPECT_EQ(std::make_tuple(list[1].nodeNumber, list[1].numStreams, list[2].nodeNumber, list[2].numStreams),
              std::make_tuple(1, 2, 0, 1));
    // All the values checked here come from row 1. Its size of 70 stays, although row 3 with size
    // 90 joined the same image later.
    const DB2BackupListEl_t& first = list[0];
    EXPECT_EQ(std::tie(first.backupMode, first.backupType, first.backupSize, first.initFrom, first.backupLevel),
              std::make_tuple(1, 1, 70, 3, 1));
    // Copy flag 0x100 on row 1 marks the image as aged, and row 3 without the flag does not clear
    // it. The second image starts with row 2, whose copy flags are 0.
    EXPECT_TRUE(first.isAged);
    EXPECT_FALSE(list[1].isAged);
    EXPECT_EQ(list[1].backupSize, 80);  // its own first row, not a sum
}

// Flag 1 switches the bounds from a row's creation time to the timestamp in its name, except when
// both times are 0. The bounds decide only whether a row may start an image; once an image is
// listed, later rows add to its stream count unchecked.
TEST_F(DB2Queries, TimeBoundsApplyToTheRowThatWouldStartAnImage) {
    const time_t when = 1700000000;
    const long long stamp = localTimestamp(when);
    const std::string inside = std::to_string(stamp);
    // One day later, 86400 seconds, so this timestamp lies beyond an upper bound of the base time
    // and its row must be dropped.
    const std::string after = std::to_string(localTimestamp(when + 86400));
    // In the first case the bounds are 100 to 200. A's row at 50 is skipped and its row at 150
    // starts the image, giving 1 stream; B starts at 150 and its row at 900 still counts, giving
    // 2. The negative number cast to unsigned becomes a huge bound, about 1.8e19, which must act
    // as a far future time and not as one before 1970.
    struct Case {
        const char* what;
        uint64_t firstTime, lastTime, flags;
        std::vector<DBRowValues> files;
        Images images;
    } cases[] = {
        {"creation time: a later row in bounds starts the image; a listed image counts any row",
         100,
         200,
         0,
         {imageFile(1, named("0000", "A"), 50), imageFile(2, named("0000", "A"), 150),
          imageFile(3, named("0000", "B"), 150), imageFile(4, named("0000", "B"), 900)},
         {{"A", 0, 1}, {"B", 0, 2}}},
        {"both times 0 with the timestamp flag: every non-negative creation time",
         0,
         0,
         1,
         {imageFile(1, named("0000", "A"), -5), imageFile(2, named("0000", "B"), 0)},
         {{"B", 0, 1}}},
        {"timestamps against local time; no number counts as 0",
         0,
         static_cast<uint64_t>(when),
         1,
         {imageFile(1, named("0000", inside), 1), imageFile(2, named("0000", after), 1),
          imageFile(3, named("0000", "notanumber"), 1)},
         {{inside, 0, 1}, {"notanumber", 0, 1}}},
        {"times past the year 9999 are later than every timestamp",
         30000000000000000ULL,
         0,
         1,
         {imageFile(1, named("0000", inside), 1)},
         {}},
        {"times past the year 9999 are later than the highest timestamp too",
         30000000000000000ULL,
         0,
         1,
         {imageFile(1, named("0000", "99999999999999"), 1)},
         {}},
        {"a time past time_t's range as the upper bound keeps every timestamp",
         0,
         static_cast<uint64_t>(-40000000000000000LL),
         1,
         {imageFile(1, named("0000", inside), 1)},
         {{inside, 0, 1}}},
        {"a lower bound skips a timestamp without a number",
         1,
         static_cast<uint64_t>(when),
         1,
         {imageFile(1, named("0000", inside)), imageFile(2, named("0000", "notanumber"))},
         {{inside, 0, 1}}},
    };
    for (auto& c : cases) {
        g_imageFiles = c.files;
        GetDB2BackupListArgs_t args = listArgs();
        args.firstTime = c.firstTime;
        args.lastTime = c.lastTime;
        args.flags = c.flags;
        EXPECT_EQ(imagesOf(args), c.images) << c.what;
        // Index 6 is the seventh input, the one that flag 0x2 sets to 1. Flag 1 is used by the
        // query itself and must leave it at 0.
        EXPECT_EQ(g_imageInputs.at(6), zk::db::DBValue(0LL)) << c.what << ": the timestamp flag is no procedure option";
    }
}

// Row 1 gives node 2 and the short timestamp 2024. Row 2 has no dot, so its timestamp is empty but
// its node is 7. Row 3 has no node part, so it falls back to node 0 and logs a line. None of them
// makes the query fail.
TEST_F(DB2Queries, NamesTooShortYieldWhatTheyHoldAndCallersElementsTakePart) {
    g_imageFiles = {imageFile(1, "INST_DB_NODE0002.2024"), imageFile(2, "INST_DB_NODE7"), imageFile(3, "INST_DB"),
                    imageFile(4, named("0003", "20240102030405"))};
    // The list is filled before the call. Row 4 has the same timestamp and node as this element,
    // so it raises the stream count from 4 to 5 instead of adding an image, and the element keeps
    // its first place.
    std::vector<DB2BackupListEl_t> list(1);
    snprintf(list[0].timeStamp, sizeof(list[0].timeStamp), "%s", "20240102030405");
    list[0].nodeNumber = 3;
    list[0].numStreams = 4;
    EXPECT_EQ(imagesOf(listArgs(), list), (Images{{"20240102030405", 3, 5}, {"2024", 2, 1}, {"", 7, 1}, {"", 0, 1}}));
    EXPECT_TRUE(capture.contains("Unable to read node number from ArchFile [3] ArchFileName [INST_DB]"));
}

// In the first case five properties are stored but two count: the others have another name, a
// nonzero modified value, or belong to component 6. One or three matching rows are both errors.
// The last case shows that the attribute name is compared with case, as the lower-case one leaves
// a single match.
TEST_F(DB2Queries, DocumentumNamesComeFromExactlyTwoInstanceProperties) {
    struct Case {
        const char* props;
        int result;
        const char* line;
    } cases[] = {
        {"(5, 'Oracle SID', 'SIDX', 0), (5, 'DOCUMENTUM DB2 Database Name', 'DOCDB', 0),"
         " (5, 'Other', 'x', 0), (5, 'Oracle SID', 'OLD', 7), (6, 'Oracle SID', 'SIDZ', 0)",
         0, nullptr},
        {"(5, 'Oracle SID', 'SIDX', 0)", -1, "Got numRows [1] instance name [SIDX] backupset name []."},
        {"(5, 'Oracle SID', 'SIDX', 0), (5, 'DOCUMENTUM DB2 Database Name', 'DOCDB', 0),"
         " (5, 'Oracle SID', 'SIDY', 0)",
         -1, "Got numRows [3] instance name [SIDY] backupset name [DOCDB]."},
        {"(5, 'oracle sid', 'SIDX', 0), (5, 'DOCUMENTUM DB2 Database Name', 'DOCDB', 0)", -1,
         "Got numRows [1] instance name [] backupset name [DOCDB]."},
    };
    // The name is built from the two property values, SIDX and DOCDB, and not from docbase, the
    // name stored for instance 5.
    g_imageFiles = {imageFile(1, "SIDX_DOCDB_NODE0001.20240102030405")};
    for (const auto& c : cases) {
        // The rows of the previous case are removed first, because the number of matching rows is
        // what decides the result.
        sql("DELETE FROM APP_InstanceProp; INSERT INTO APP_InstanceProp (componentNameId, attrName, attrVal, modified)"
            " VALUES " +
            std::string(c.props));
        capture.clear();
        GetDB2BackupListArgs_t args = listArgs();
        // Type 128 makes the query read both names from the instance properties; type 62 in the
        // other tests takes them from the name tables.
        args.appType = 128;
        args.instance = 5;
        std::vector<DB2BackupListEl_t> list;
        EXPECT_EQ(hx.getDB2BackupList(&args, &list), c.result) << c.props;
        if (c.line) {
            EXPECT_TRUE(
                capture.contains("Failed to get Documentum instance name and default backupset name by "
                                 "instanceId [5]. " +
                                 std::string(c.line)))
                << c.props;
            EXPECT_TRUE(list.empty());
        } else {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_STREQ(list[0].timeStamp, "20240102030405");
            EXPECT_EQ(list[0].nodeNumber, 1);
        }
    }
    // With the table gone the read itself fails, so the message ends in the database's error
    // instead of a row count. This step comes last because the table is not put back.
    sql("ALTER TABLE APP_InstanceProp RENAME TO APP_InstancePropGone");
    GetDB2BackupListArgs_t args = listArgs();
    args.appType = 128;
    args.instance = 5;
    std::vector<DB2BackupListEl_t> list;
    EXPECT_EQ(hx.getDB2BackupList(&args, &list), -1);
    EXPECT_TRUE(capture.contains("Failed to get Documentum instance name and default backupset name by instanceId [5]. "
                                 "no such table: APP_InstanceProp"));
    EXPECT_TRUE(list.empty());
}

TEST_F(DB2Queries, MissingNamesAndAFailedProcedureFail) {
    // SetUp stores neither an instance 8 nor a backup set 9. Each argument set has just one wrong
    // id, so each call reaches its own message.
    GetDB2BackupListArgs_t noInstance = listArgs();
    noInstance.instance = 8;
    GetDB2BackupListArgs_t noBackupSet = listArgs();
    noBackupSet.backupSet = 9;
    std::vector<DB2BackupListEl_t> list;
    EXPECT_EQ(hx.getDB2BackupList(&noInstance, &list), -1);
    EXPECT_TRUE(capture.contains("Failed to get name of instance [8]."));
    EXPECT_EQ(hx.getDB2BackupList(&noBackupSet, &list), -1);
    EXPECT_TRUE(capture.contains("Failed to get name of backupSet [9]."));

    GetDB2BackupListArgs_t args = listArgs();
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileForDB2Backupset");
    EXPECT_EQ(hx.getDB2BackupList(&args, &list), -1);
    EXPECT_TRUE(
        capture.contains("Cursor GetDB2AFCopyListByBackupSet failed for APP_Client [900] appType [62] "
                         "instance [3] backupSet [4] copyPrec [0] firstTime [0] lastTime [0]."));
    // The same list went through all three failing calls, so this also shows that none of them
    // added an element.
    EXPECT_TRUE(list.empty());
}

TEST_F(DB2Queries, ImagesOfTheCatalogueThroughTheProcedure) {
    zk::db::replaceProcedure("archFileForDB2Backupset", original);
    // File 4 belongs to subclient 601 of backup set 99 and must never appear. File 3 has only a
    // copy on copy 2, with flag 256, the aged mark, so it needs both aged data and a choice of
    // copies that admits copy 2.
    sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'), (102, 10, 2, 'Aux');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (600, 900, 62, 3, 4),"
        " (601, 900, 62, 3, 99);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (1, 'INST_DB_NODE0000.20240102030405.001', 2, 10, 600, 1, 1000, 7, 1, 1),"
        " (2, 'INST_DB_NODE0000.20240102030405.002', 2, 10, 600, 1, 1001, 7, 1, 1),"
        " (3, 'INST_DB_NODE0000.20240105000000.001', 2, 10, 600, 1, 2000, 8, 2, 1),"
        " (4, 'INST_DB_NODE0000.20240106000000.001', 2, 10, 601, 1, 3000, 9, 1, 1),"
        " (5, 'INST_DB_NODE0000.20240102030405.003', 2, 10, 600, 1, 1001, 7, 1, 1),"
        " (6, 'INST_DB_NODE0000.20240107000000.001', 2, 10, 600, 1, 4000, 10, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, flags) VALUES"
        " (1, 2, 101, 1, 10, 0), (2, 2, 101, 1, 20, 0), (3, 2, 102, 1, 30, 256), (4, 2, 101, 1, 40, 0),"
        " (5, 2, 101, 1, 50, 0), (6, 2, 101, 0, 60, 0), (6, 2, 102, 1, 70, 1);");
    // File 6 is invalid on the primary copy and valid, with a flag other than
    // aged, on copy 2. An image's size is that of its first row: for
    // 20240102030405 the newest file of the lowest id, 2 beside 5, created with it.
    const struct {
        // The sizes are listed in the order of the images, newest first. For 20240102030405 the
        // rows arrive as file 2, 5 and 1: files 2 and 5 were both created at 1001 and the lower id
        // leads, so the size is 20 and the stream count 3.
        const char* what;
        int includeAged, copyPrec;
        Images images;
        std::vector<int64_t> sizes;
    } cases[] = {
        {"the lowest valid copy, aged copies left out", 0, 0,
         {{"20240107000000", 0, 1}, {"20240102030405", 0, 3}}, {70, 20}},
        {"aged copies too", 1, 0,
         {{"20240107000000", 0, 1}, {"20240105000000", 0, 1}, {"20240102030405", 0, 3}}, {70, 30, 20}},
        {"copy 2 only", 1, 2, {{"20240107000000", 0, 1}, {"20240105000000", 0, 1}}, {70, 30}},
        {"copy 1 only", 0, 1, {{"20240102030405", 0, 3}}, {20}},
    };
    for (const auto& c : cases) {
        GetDB2BackupListArgs_t args = listArgs();
        args.includeAgedData = c.includeAged;
        args.copyPrec = c.copyPrec;
        std::vector<DB2BackupListEl_t> list;
        ASSERT_EQ(hx.getDB2BackupList(&args, &list), 0) << c.what;
        // The query runs a second time into an empty list, since the helper returns only
        // timestamp, node and stream count; the sizes come from the first run.
        EXPECT_EQ(imagesOf(args), c.images) << c.what;
        std::vector<int64_t> sizes;
        for (const auto& el : list) sizes.push_back(el.backupSize);
        EXPECT_EQ(sizes, c.sizes) << c.what;
    }
}

// Client 900's instance 3, backup set 4: log archive files 1 (logs 100-199),
// 2 (200-299, aged copy) and 3 (200-299 on another backup set); 9 (190-195) is
// older than 1; 10 (196-199), created with 1, has copy flag 1 and a copy row
// of deployment 3's file 10. Logs 400-499 are held by files that never qualify: 4, whose log
// range is deployment 3's; 5 of client 901; 6 of instance 9; 7 of deployment
// 3; 8, not valid.
class DB2Logs : public commontest::CommonTest {
protected:
    // Files 4 to 8 each break a single condition, so leaving out any one of them in the query
    // would make log 450 return a file. The extra copy row of file 10 under deployment 3 checks
    // that copies are joined by deployment too: joined by id alone, file 10 would be returned
    // twice.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (600, 900, 62, 3, 4),"
            " (601, 900, 62, 3, 5), (602, 901, 62, 3, 4), (603, 900, 62, 9, 4);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
            " (1, 'SAMPLE.LOG1', 2, 10, 600, 4, 1000, 7, 1), (2, 'SAMPLE.LOG2', 2, 10, 600, 4, 2000, 8, 1),"
            " (3, 'OTHER.LOG', 2, 10, 601, 4, 3000, 9, 1), (9, 'SAMPLE.LOG9', 2, 10, 600, 4, 500, 6, 1),"
            " (4, 'SAMPLE.LOG4', 2, 10, 600, 4, 4000, 10, 1), (5, 'SAMPLE.LOG5', 2, 10, 602, 4, 4000, 10, 1),"
            " (6, 'SAMPLE.LOG6', 2, 10, 603, 4, 4000, 10, 1), (7, 'SAMPLE.LOG7', 3, 10, 600, 4, 4000, 10, 1),"
            " (8, 'SAMPLE.LOG8', 2, 10, 600, 4, 4000, 10, 0), (10, 'SAMPLE.LOG10', 2, 10, 600, 4, 1000, 7, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags) VALUES (1, 2, 101, 1, 0),"
            " (2, 2, 101, 1, 256), (3, 2, 101, 1, 0), (9, 2, 101, 1, 0), (4, 2, 101, 1, 0), (5, 2, 101, 1, 0),"
            " (6, 2, 101, 1, 0), (7, 3, 101, 1, 0), (8, 2, 101, 1, 0), (10, 2, 101, 1, 1), (10, 3, 101, 1, 0);"
            "INSERT INTO archDB2Log (archFileId, quadrelId, firstLogTime, lastLogTime, firstLogNumber, lastLogNumber)"
            " VALUES (1, 2, 900, 1000, 100, 199), (2, 2, 1900, 2000, 200, 299), (3, 2, 2900, 3000, 200, 299),"
            " (9, 2, 400, 500, 190, 195), (4, 3, 3900, 4000, 400, 499), (5, 2, 3900, 4000, 400, 499),"
            " (6, 2, 3900, 4000, 400, 499), (7, 3, 3900, 4000, 400, 499), (8, 2, 3900, 4000, 400, 499),"
            " (10, 2, 960, 990, 196, 199);");
    }

    // The ids keep the order in which the query returned its rows, so the comparisons check the
    // sorting as well as the selection. Each call starts with a fresh result.
    std::vector<int> filesFor(uint64_t logNumber, uint64_t flags, const std::string& archiveName = "") {
        ListDB2LogsByLogNumberHXArgs_t args;
        args.quadrelId = 2;
        args.clientId = 900;
        args.instanceId = 3;
        args.backupsetId = 4;
        args.logNumber = logNumber;
        args.archiveName = archiveName;
        args.flags = flags;
        ListDB2LogsByLogNumberHXRet_t ret;
        EXPECT_EQ(hx.listDB2LogsByLogNumber(&args, &ret), 0);
        std::vector<int> ids;
        for (const auto& row : ret.rows) ids.push_back(row.r_afileId);
        return ids;
    }
};

// Flag 0x8 says that the caller decides about aged copies, and 0x10 then carries the choice: 0x18
// includes them, 0x8 alone excludes them. Without 0x8 the global option decides. Log 250 shows all
// three, as file 2 with its aged copy is the only candidate; file 3 covers the same range but
// belongs to backup set 5.
TEST_F(DB2Logs, ArchiveFilesWhoseLogRangeHoldsTheNumber) {
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    struct Case {
        uint64_t logNumber, flags;
        const char* archiveName;
        std::vector<int> files;
    } cases[] = {
        {150, 0, "", {1}},       {250, 0, "", {2}},  // the option includes aged data
        {250, 0x8, "", {}},                          // given: exclude
        {250, 0x18, "", {2}},                        // given: include
        {150, 0, "SAMPLE", {1}},                     // the archive name begins the file's name
        {150, 0, "OTHER", {}},   {300, 0, "", {}},
        {190, 0, "", {9, 1}},                        // oldest first
        {199, 0, "", {1, 10}},                       // the last number of both
        {199, 0x8, "", {1, 10}},                     // copy flag 1 is no aged mark
        {450, 0, "", {}},                            // none of the files holding it qualifies
        {150 + (1ull << 32), 0, "", {}},             // a number too wide for its input is never 150
    };
    // For log 190, file 9 (created at 500) precedes file 1 (created at 1000). For log 199, files 1
    // and 10 were created together and come in id order. The number 150 + 2^32 has the same low 32
    // bits as 150, so a cut to 32 bits would wrongly find file 1.
    for (const auto& c : cases)
        EXPECT_EQ(filesFor(c.logNumber, c.flags, c.archiveName), c.files) << c.logNumber << " " << c.flags;

    ListDB2LogsByLogNumberHXArgs_t args;
    args.quadrelId = 2;
    args.clientId = 900;
    args.instanceId = 3;
    args.backupsetId = 4;
    args.logNumber = 150;
    ListDB2LogsByLogNumberHXRet_t ret;
    ASSERT_EQ(hx.listDB2LogsByLogNumber(&args, &ret), 0);
    ASSERT_EQ(ret.rows.size(), 1u);
    const ArchGetDB2LogByLogNumber_t& row = ret.rows[0];
    EXPECT_STREQ(row.r_afileName, "SAMPLE.LOG1");
    // The two times are those of the log range row, 900 and 1000. The copy id and the deployment
    // show which copy the row came from.
    EXPECT_EQ(std::tie(row.r_firstLogTime, row.r_lastLogTime, row.r_firstLogNumber, row.r_lastLogNumber, row.r_copyId,
                       row.r_quadrelId),
              std::make_tuple(900, 1000, 100, 199, 101, 2));

    args.flags = 0x8;  // no read of the option to take the fault
    // The fault hits the next fetch. Had the option still to be read, that read would take it, and
    // the fetch of the log rows would go untested.
    injectFetchFault();
    EXPECT_EQ(hx.listDB2LogsByLogNumber(&args, &ret), 2);
    EXPECT_EQ(ret.rows.size(), 1u);  // rows already there stay
}

}  // namespace
