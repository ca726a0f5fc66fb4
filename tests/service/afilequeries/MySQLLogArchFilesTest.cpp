// The MySQL log archive-file queries: by subclient list up to a time (warning
// and error rows of the procedure, the list text it receives) and by instance
// within a time window, on a small catalogue.
#include <algorithm>
#include <list>
#include <string>
#include <tuple>
#include <vector>

#include "frame/records/ListQueryArgs.h"
#include "platform/db/DBProcRegistry.h"
#include "service/afilequeries/MySQLLogQueryRecords.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::DBRowValues;

std::vector<DBRowValues> g_answer;
// Holds the inputs of the latest call only, so a check has to follow the call it is about.
DBRowValues g_inputs;

int logFilesStandIn(zk::db::ProcCall& call) {
    g_inputs = call.inputs();
    // The rows are handed over from a const reference, so g_answer stays whole and could answer a
    // second call.
    for (const auto& row : g_answer) call.yield(row);
    return 0;
}

// Columns 0 and 1 are the code and the place it came from, both 0 in a data row. The file's values
// follow from column 2. The id also goes into the name and the creation time, so id 3 gives log3
// and 1003 and rows cannot be mixed up unnoticed.
DBRowValues dataRow(long long id) {
    return {0LL, 0LL, id, "log" + std::to_string(id), 2LL, 10LL, 4LL, 1000LL + id, 7LL, 500LL, 1LL};
}
// A row with a code in column 0 carries no file: a negative code is a warning and a positive one
// an error. The other columns are filled only to keep the same width and types as a data row.
DBRowValues codeRow(long long code, long long where) {
    return {code, where, 0LL, std::string(), 0LL, 0LL, 0LL, 0LL, 0LL, 0LL, 0LL};
}

std::vector<int32_t> idsOf(const GetMySQLLogArchFileListByTimeRetHX_t& ret) {
    std::vector<int32_t> ids;
    for (const auto& item : ret.items) ids.push_back(item.archFileId);
    return ids;
}

// Subclients 500 and 501 of MySQL instance 30 (and 502 of instance 31).
class MySQLLogs : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Each file that a list must leave out has its own reason: 4 is of file type 1 rather than
        // 4, 5 is itself invalid though its copy is valid, and 6 belongs to another instance. File
        // 3's copy has the flag 256, which makes it aged. Files 2 and 7 have empty copies and
        // differ in how their jobs are marked.
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance) VALUES (500, 900, 104, 30),"
            " (501, 900, 104, 30), (502, 900, 104, 31);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
            " isValid) VALUES"
            " (1, 'l1', 2, 10, 500, 4, 1000, 7, 1, 1), (2, 'l2', 2, 10, 501, 4, 2000, 8, 1, 1),"
            " (3, 'l3', 2, 10, 500, 4, 3000, 9, 1, 1), (4, 'd4', 2, 10, 500, 1, 1500, 7, 1, 1),"
            " (5, 'l5', 2, 10, 500, 4, 1200, 7, 1, 0), (6, 'l6', 2, 10, 502, 4, 1000, 6, 1, 1),"
            " (7, 'l7', 2, 10, 501, 4, 2500, 11, 1, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize, flags)"
            " VALUES (1, 2, 101, 1, 10, 10, 0), (2, 2, 101, 1, 0, 0, 0), (3, 2, 101, 1, 30, 30, 256),"
            " (4, 2, 101, 1, 40, 40, 0), (5, 2, 101, 1, 50, 50, 0), (6, 2, 101, 1, 60, 60, 0),"
            " (7, 2, 101, 1, 0, 0, 0);"
            // Job 8's empty copy is marked 100 in its data statistics; job 11's is not, though its data
            // type 1 is, and so is deployment 3's job 11, whose archive file 7 is empty too. Job 7's
            // copy is marked, but holds data.
            "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status) VALUES (8, 2, 101, 4, 100),"
            " (11, 2, 101, 4, 1), (11, 2, 101, 1, 100), (11, 3, 101, 4, 100), (7, 2, 101, 4, 100);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
            " VALUES (7, 'l7', 3, 10, 999, 4, 2500, 11, 1, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize, flags)"
            " VALUES (7, 3, 101, 1, 0, 0, 0);");
    }

    // Each item carries its own archive file's values.
    void expectCatalogued(const GetMySQLLogArchFileListByTimeRetHX_t& ret) {
        // The lookup uses the id together with quadrelId, as file 7 exists in deployments 2 and 3
        // with different subclients. An empty list passes without a check, so each caller compares
        // the ids first.
        for (const auto& item : ret.items)
            EXPECT_EQ(item.name + " " + std::to_string(item.archGroupId) + " " + std::to_string(item.fileType) + " " +
                          std::to_string(item.createTime) + " " + std::to_string(item.jobId) + " " +
                          std::to_string(item.appId) + " " + std::to_string(item.backupLevel),
                      catalog.text("SELECT name || ' ' || archGroupId || ' ' || fileType || ' ' || cTime || ' ' ||"
                                   " jobId || ' ' || appId || ' ' || backupLevel FROM archFile WHERE id = " +
                                   std::to_string(item.archFileId) +
                                   " AND quadrelId = " + std::to_string(item.quadrelId)))
                << item.archFileId;
    }
};

TEST_F(MySQLLogs, ByTimeSendsTheSubclientListAndSkipsWarningsButNotErrors) {
    // The real procedure is kept to be put back at the end of the test, since the tests below run
    // through it.
    const zk::db::ProcBody original = zk::db::replaceProcedure("ArchGetMySQLLogArchFilesByTime", &logFilesStandIn);
    struct Case {
        const char* what;
        std::vector<DBRowValues> answer;
        int result;
        std::vector<int32_t> ids;
        const char* line;
    } cases[] = {
        {"a warning between two data rows",
         {dataRow(1), codeRow(-3, 2), dataRow(2)},
         0,
         {1, 2},
         "ArchGetMySQLLogArchFilesByTime_t returned a warning [-3] - where returned: [2]"},
        {"a data row, then an error",
         {dataRow(1), codeRow(5, 4), dataRow(2)},
         -1,
         {1},
         "ArchGetMySQLLogArchFilesByTime_t returned an error [5] - where returned: [4]"},
    };
    for (const auto& c : cases) {
        g_answer = c.answer;
        // Each case checks every captured line for its job id, so lines from before the case must
        // be gone.
        capture.clear();
        GetMySQLLogArchFileListByTimeArgsHX_t args;
        args.jobId = 77;
        args.appIds = {12, 40};
        args.beforeTime = 5000;
        args.includeAged = 1;
        GetMySQLLogArchFileListByTimeRetHX_t ret;
        ret.items.emplace_back();  // cleared before the first row
        EXPECT_EQ(hx.getMySQLLogArchFileListByTime(&args, &ret), c.result) << c.what;
        // The warning row is skipped and the row after it still read, giving 1 and 2. The error
        // ends the reading: file 1 stays in the list, and file 2 behind the error is never added.
        EXPECT_EQ(idsOf(ret), c.ids) << c.what;
        // The inputs are the time, the aged-data choice and the list text. Each subclient id is
        // wrapped in its own pair of APPID tags, in list order and with nothing between the pairs.
        EXPECT_EQ(g_inputs, (DBRowValues{5000LL, 1LL, "<APPID>12</APPID><APPID>40</APPID>"}));
        EXPECT_TRUE(capture.contains(c.line)) << c.what;
        EXPECT_TRUE(
            capture.contains("Parameters: beforeTime = 5000, includeAged = 1, "
                             "AppIds = [<APPID>12</APPID><APPID>40</APPID>]"))
            << c.what;
        // The job id of the arguments serves the log: every line written during the call must
        // carry it.
        for (const auto& line : capture.lines()) EXPECT_EQ(line.jobId, 77) << line.text;
    }
    g_answer = {dataRow(3)};
    GetMySQLLogArchFileListByTimeArgsHX_t args;
    GetMySQLLogArchFileListByTimeRetHX_t ret;
    ASSERT_EQ(hx.getMySQLLogArchFileListByTime(&args, &ret), 0);
    EXPECT_EQ(g_inputs, (DBRowValues{0LL, 0LL, std::string()}));  // no subclient: an empty list text
    const GetMySQLLogArchFileListByTimeRetItem_t& item = ret.items.front();
    // All nine values differ from one another, so two columns read in the wrong order cannot go
    // unnoticed.
    EXPECT_EQ(std::tie(item.archFileId, item.name, item.quadrelId, item.jobId, item.appId, item.createTime,
                       item.archGroupId, item.fileType, item.backupLevel),
              std::make_tuple(3, std::string("log3"), 2, 7, 500, 1003, 10, 4, 1));
    zk::db::replaceProcedure("ArchGetMySQLLogArchFilesByTime", original);
}

TEST_F(MySQLLogs, ByTimeFailures) {
    GetMySQLLogArchFileListByTimeArgsHX_t args;
    GetMySQLLogArchFileListByTimeRetHX_t ret;
    EXPECT_EQ(hx.getMySQLLogArchFileListByTime(nullptr, &ret), -1);
    EXPECT_EQ(hx.getMySQLLogArchFileListByTime(&args, nullptr), -1);
    EXPECT_TRUE(capture.contains("ERROR - at least one of the one of the input arguments is NULL"));

    args.jobId = 5;
    args.appIds = {500};
    args.beforeTime = 9999;
    // The arguments are valid and would list file 1, so the result -1 can only come from the
    // fault. Both the line about the cursor and the database's own error have to be logged.
    injectFetchFault();
    EXPECT_EQ(hx.getMySQLLogArchFileListByTime(&args, &ret), -1);
    EXPECT_TRUE(capture.contains("Failed to execute ArchGetMySQLLogArchFilesByTime cursor!"));
    EXPECT_TRUE(capture.contains("DB error: 2011 - "));
}

TEST_F(MySQLLogs, ByTimeThroughTheProcedure) {
    // Never listed: log file 8 of subclient 500 on an invalid copy, log file 9 whose only copy row is
    // deployment 3's. Log file 10 is 500's oldest; log file 11 was made at file 1's time.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (8, 'l8', 2, 10, 500, 4, 1800, 12, 1, 1), (9, 'l9', 2, 10, 500, 4, 1900, 12, 1, 1),"
        " (10, 'l10', 2, 10, 500, 4, 500, 13, 1, 1), (11, 'l11', 2, 10, 500, 4, 1000, 14, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize, flags)"
        " VALUES (8, 2, 101, 0, 80, 80, 0), (9, 3, 101, 1, 90, 90, 0), (10, 2, 101, 1, 5, 5, 0),"
        " (11, 2, 101, 1, 5, 5, 0)");
    // File 1 and file 11 share the time 1000, so the id decides between them. The bound is
    // inclusive: at 2000, file 2 made at 2000 is listed, while 7 at 2500 and 3 at 3000 are not.
    // Files 2 and 7 are listed although their copies are empty, which the query by instance treats
    // differently. An empty subclient list is no error but gives no files.
    struct Case {
        std::list<int32_t> appIds;
        int32_t beforeTime, includeAged;
        std::vector<int32_t> ids;
    } cases[] = {
        {{500, 501}, 5000, 1, {10, 1, 11, 3, 2, 7}},  // subclient by subclient, oldest first, then by id
        {{500}, 5000, 0, {10, 1, 11}},                // 3's copy is aged
        {{500, 501}, 2000, 1, {10, 1, 11, 2}},
        {{}, 5000, 1, {}},
    };
    for (const auto& c : cases) {
        GetMySQLLogArchFileListByTimeArgsHX_t args;
        args.appIds = c.appIds;
        args.beforeTime = c.beforeTime;
        args.includeAged = c.includeAged;
        GetMySQLLogArchFileListByTimeRetHX_t ret;
        EXPECT_EQ(hx.getMySQLLogArchFileListByTime(&args, &ret), 0);
        // The ids are compared without sorting, because here the order is part of what the
        // procedure promises.
        EXPECT_EQ(idsOf(ret), c.ids) << c.beforeTime;
        expectCatalogued(ret);
    }
}

// Subclient 503 of instance 33 holds files 20 (its copy empty of physical
// data only), 21 (of logical data only) and 22 (empty on copy 2, whose job is
// marked on copy 1 only), each marked 100: none is an empty copy to leave out.
TEST_F(MySQLLogs, ByInstanceWithinTheWindowLessEmptyCopiesTheStatisticsMark) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (102, 10, 2, 'Second');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance) VALUES (503, 900, 104, 33);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (20, 'l20', 2, 10, 503, 4, 1000, 20, 1, 1), (21, 'l21', 2, 10, 503, 4, 1000, 21, 1, 1),"
        " (22, 'l22', 2, 10, 503, 4, 1000, 22, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize, flags)"
        " VALUES (20, 2, 101, 1, 0, 5, 0), (21, 2, 101, 1, 5, 0, 0), (22, 2, 102, 1, 0, 0, 0);"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status) VALUES (20, 2, 101, 4, 100),"
        " (21, 2, 101, 4, 100), (22, 2, 101, 4, 100)");
    // Leaving out a file takes a copy empty in both sizes and the mark 100 for the same job,
    // deployment, copy and data type 4. File 2 meets all of this and is missing from instance 30.
    // The window 1000 to 2500 keeps file 1 and file 7 at its very ends, and a toTime of 0 sets no
    // upper bound, so from 2600 on only file 3 remains. File 3 is listed although its copy has the
    // flag 256 and includeAged is 0.
    struct Case {
        int32_t instanceId, fromTime, toTime;
        int result;
        std::vector<int32_t> ids;
    } cases[] = {
        {30, 0, 0, 0, {1, 3, 7}},     // no upper bound; 2's empty copy is marked 100
        {30, 1000, 2500, 0, {1, 7}},  // both ends inclusive
        {30, 2600, 0, 0, {3}},       {31, 0, 0, 0, {6}}, {33, 0, 0, 0, {20, 21, 22}},
        {32, 0, 0, -1, {}},  // an instance without subclients
    };
    for (const auto& c : cases) {
        // Leaves only the lines of the last case for the checks after the loop, so instance 32 has
        // to stay last.
        capture.clear();
        getMySQLLogArchFileListByTimeAndInstanceArgsHX_t args;
        // No listed file belongs to job 12, so the job id does not act as a filter.
        args.jobId = 12;
        args.instanceId = c.instanceId;
        args.fromTime = c.fromTime;
        args.toTime = c.toTime;
        GetMySQLLogArchFileListByTimeRetHX_t ret;
        EXPECT_EQ(hx.getMySQLLogArchFileListByTimeAndInstance(&args, &ret), c.result) << c.instanceId;
        std::vector<int32_t> ids = idsOf(ret);
        std::sort(ids.begin(), ids.end());  // the cursor gives no order
        EXPECT_EQ(ids, c.ids) << c.instanceId << " " << c.fromTime;
        expectCatalogued(ret);
    }
    // An instance without subclients is answered by the procedure with an error row, code 1 at
    // place 1, and not with an empty list. That is why this case expects -1, whereas an empty
    // subclient list in the query by time gives 0.
    EXPECT_TRUE(capture.contains("ArchGetMySQLLogArchFilesByTime_t returned an error [1] - where returned: [1]"));
    EXPECT_TRUE(
        capture.contains("Params: args->instanceId = 32, args->fromTime = 0, args->toTime = 0, args->includeAged = 0"));
    EXPECT_EQ(hx.getMySQLLogArchFileListByTimeAndInstance(nullptr, nullptr), -1);
}

}  // namespace
