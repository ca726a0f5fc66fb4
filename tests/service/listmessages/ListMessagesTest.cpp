// The wire forms of the time, chunk and MySQL list queries: what each request
// hands its query, and how the query's list comes back as reply entries. The
// procedures behind the queries answer through stand-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Db/Proc/archChunkByJob.h"
#include "Db/Proc/archFileListByTime.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/listmessages/ListMsgs.h"
#include "tests/service/afilecopyinfo/PostAndRead.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::DBRowValues;

constexpr uint64_t kListByTime = 0x0D000148;
constexpr uint64_t kChunkList = 0x0D000173;
constexpr uint64_t kMySQLList = 0x0D0001AB;
constexpr int kDiskIoError = 2010;

std::vector<DBRowValues> g_rows;
// One element per procedure call, holding that call's inputs in parameter order, so its size is
// the number of queries made.
std::vector<DBRowValues> g_inputs;

// The inputs are recorded first, then the same rows are yielded whatever the inputs were. Two
// calls with one row set therefore produce two rows overall, which the chunk tests use to count
// the queries behind a reply.
int standIn(zk::db::ProcCall& call) {
    g_inputs.push_back(call.inputs());
    for (const auto& row : g_rows) call.yield(row);
    return zk::db::DB_OK;
}

class ListMessagesTest : public ::testing::Test {
protected:
    // The globals outlive a test, so they are emptied here rather than in the constructor of a
    // member.
    void SetUp() override {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        g_rows.clear();
        g_inputs.clear();
    }

    // Keeps the replaced body so that TearDown can put it back. There is room for one procedure: a
    // second call in the same test would overwrite the first one's name and body, and the first
    // would stay replaced for later tests.
    void standInFor(const char* procedure) {
        m_procedure = procedure;
        m_original = zk::db::replaceProcedure(procedure, &standIn);
    }
    void TearDown() override {
        if (m_procedure) zk::db::replaceProcedure(m_procedure, m_original);
    }

    // Reply has to be named by the caller, because it cannot be deduced from a lambda passed as
    // std::function. Nothing ties it to the code, so the two must be chosen to match. Tests copy
    // what they compare later out of the reply while read runs.
    template <class Reply, class Request>
    void post(uint64_t code, Request request, const std::function<void(const Reply&)>& read) {
        copyinfotest::postAndRead<Reply>(code, request, read, "client1");
    }

    zk::test::TestCatalog catalog;
    zk::log::Capture capture;
    const char* m_procedure = nullptr;
    zk::db::ProcBody m_original;
};

// ---- archive files by time ----

DBRowValues listRow(long long id) {
    namespace col = zkfam::ArchFileListByTime_col;
    // Starts with every column at zero, sized from the procedure's column count, so a column not
    // set below reads as 0.
    DBRowValues row(zkfam::ArchFileListByTime_columnCount, 0LL);
    row[col::archFileId] = id;
    // The apostrophe checks that a name with a quote comes through unchanged; the id at the end
    // tells the entries apart.
    row[col::name] = "it's af" + std::to_string(id);
    row[col::quadrelId] = 2LL;
    row[col::archGroupId] = 10LL;
    row[col::copyId] = 101LL;
    row[col::appId] = 500LL;
    row[col::fileType] = 1LL;
    row[col::createTime] = 1000LL + id;
    row[col::jobId] = 70LL;
    row[col::backupLevel] = 1LL;
    // Both sizes exceed 2^32 (4294967296), so a reply that cut them to 32 bits would show: row 2
    // has to come back as 5000000002.
    row[col::physicalSize] = 5000000000LL + id;
    row[col::logicalSize] = 6000000000LL;
    // The three neighbouring flags alternate 1, 0, 1, so mixing up two adjacent columns changes
    // the entry.
    row[col::isSnapData] = 1LL;
    row[col::isSnapCopy] = 0LL;
    row[col::wasOriginalJobSnapBackup] = 1LL;
    row[col::AFFlags] = 0x40LL;
    return row;
}

// Positional, so the order must follow the struct. The first value, 77, is not an input of the
// query; it returns as the job id on the log lines. The thirteen after it are handed over in this
// order.
ZKA_GetArchFileListByTimeReq_t timeRequest() {
    return ZKA_GetArchFileListByTimeReq_t{77, 500, 2, 3, 33, 900, 1, 5000, 8, 9, 0, 1, 1, 13};
}

// Runs the same list twice: first with diagnostics off, to compare the reply and the query's
// inputs, then with them on, to check the log lines.
TEST_F(ListMessagesTest, TheTimeListCarriesEveryArchiveFileWithItsOwnName) {
    standInFor("archFileListByTime");
    g_rows = {listRow(1), listRow(2)};
    std::vector<std::string> names;
    post<ZKA_GetArchFileListByTimeResp_t>(kListByTime, timeRequest(), [&](const ZKA_GetArchFileListByTimeResp_t& r) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.unused1 | r.unused2, 0);
        // A failing ASSERT in here leaves the lambda but not the test, so the comparisons after
        // post still run and then report the missing names.
        ASSERT_EQ(r.count, 2u);
        for (uint32_t i = 0; i < r.count; ++i) names.push_back(r.entries[i].name);
        // The second entry is compared, since it also shows that the step from one entry to the
        // next is right. For id 2, createTime is 1000 + 2 = 1002 and physicalSize is 5000000000 +
        // 2.
        const ArchFileListByTimeMsg_t& e = r.entries[1];
        EXPECT_EQ(std::vector<long long>({e.archFileId, e.quadrelId, e.archGroupId, e.copyId, e.appId, e.fileType,
                                          e.createTime, e.jobId, e.backupLevel, e.physicalSize, e.logicalSize,
                                          e.isSnapData, e.isSnapCopy, e.wasOriginalJobSnapBackup, e.AFFlags,
                                          e.reserved}),
                  std::vector<long long>({2, 2, 10, 101, 500, 1, 1002, 70, 1, 5000000002LL, 6000000000LL, 1, 0, 1,
                                          0x40, 0}));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"it's af1", "it's af2"}));
    // Checked before the second post below, which adds another element.
    ASSERT_EQ(g_inputs.size(), 1u);
    EXPECT_EQ(g_inputs[0], (DBRowValues{500LL, 2LL, 3LL, 33LL, 900LL, 1LL, 5000LL, 8LL, 9LL, 0LL, 1LL, 1LL, 13LL}))
        << "fields 2 to 14 in order";

    // The diagnostic switch names the request and each archive file.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    zk::settings::resetOnceValues();
    // The changed copyPrecedence shows that the logged 4 is taken from this request.
    ZKA_GetArchFileListByTimeReq_t logged = timeRequest();
    logged.copyPrecedence = 4;
    post<ZKA_GetArchFileListByTimeResp_t>(kListByTime, logged, [](const ZKA_GetArchFileListByTimeResp_t& r) {
        EXPECT_EQ(r.count, 2u);
    });
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    // SetUp sets the switch back but does not reset the values read once, so this test has to do
    // both before it ends, in this order; otherwise later tests could go on with diagnostics on.
    zk::settings::resetOnceValues();
    EXPECT_TRUE(capture.contains("Found 2 archive file for appId [500] backupSetId [2] instanceId [3] appTypeId [33] "
                                 "clientId [900] dataType [1] beforeTime [5000] copyPrecedence [4] includeAgedData [0] "
                                 "includeReplacedIndexFiles [1]"));
    EXPECT_TRUE(capture.contains("archFileId [1] jobId [70] archGroupId [10] createTime [1001] filetype [1]"));
    EXPECT_TRUE(capture.contains("archFileId [2] jobId [70] archGroupId [10] createTime [1002] filetype [1]"));
}

// Neither case sets rows. An empty result answers 1 and a failed query 2, and both replies carry a
// count of 0 with a null entry pointer, so a reader has to look at the count before following
// entries.
TEST_F(ListMessagesTest, TheTimeListAnswersNothingFoundOrAFailure) {
    standInFor("archFileListByTime");
    // The option is 1 while the requests below send -1, so an includeAgedData of 1 in the log can
    // come from nowhere but the option.
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    const struct {
        const char* what;
        bool fault;
        int32_t status;
        const char* line;
    } cases[] = {
        {"nothing qualifies", false, 1, "No qualified archive file was found for appId [500]"},
        {"a failed query", true, 2, "Failed to get the archive files for appId [500]"},
    };
    for (const auto& c : cases) {
        capture.clear();
        // The fault is armed right before the post and named after the procedure, so that this
        // query is the call that fails.
        if (c.fault) zk::db::faults::injectNext(zk::db::faults::Point::Call, kDiskIoError, "archFileListByTime");
        ZKA_GetArchFileListByTimeReq_t req = timeRequest();
        req.includeAgedData = -1;
        post<ZKA_GetArchFileListByTimeResp_t>(kListByTime, req, [&](const ZKA_GetArchFileListByTimeResp_t& r) {
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.count, 0u) << c.what;
            EXPECT_EQ(r.entries, nullptr) << c.what;
        });
        // The two cases differ in their opening words and share the rest of the line. The
        // request's -1 has to appear here already resolved to 1.
        EXPECT_TRUE(capture.contains(std::string(c.line) +
                                     " backupSetId [2] instanceId [3] appTypeId [33] clientId [900] dataType [1] "
                                     "beforeTime [5000] maxNumOfAfiles [9] copyPrecedence [0] includeAgedData [1] "
                                     "includeReplacedIndexFiles [1]"))
            << c.what << ": the deployment's option is printed";
        for (const auto& line : capture.lines()) {
            // 77 is the first field of the request. Lines under other tags are left out, as they
            // need not carry this job.
            if (line.tag == "AMHX::getArchFileListByTime") {
                EXPECT_EQ(line.jobId, 77) << line.text;
            }
        }
    }
}

// ---- chunks of jobs ----

DBRowValues chunkRow(long long chunkId, long long archFileId) {
    // Unlike listRow, this fills the columns by position. The values array must have at least as
    // many elements as the procedure has columns, or the loop reads past its end. The row has no
    // job or deployment: the reply takes those from the request.
    DBRowValues row(zkfam::ArchChunkByJob_columnCount, 0LL);
    const long long values[] = {10, 101, 3, 80, 40, 300, chunkId, 6, 2, 7000000000LL, 8000000000LL, 500, 33, 1,
                                archFileId, 1, 11, 12, 13, 14};
    for (size_t i = 0; i < row.size(); ++i) row[i] = values[i];
    return row;
}

// Stores the pointer without copying, so the caller's array has to stay alive until the post
// returns. A null array goes with a count of 0.
ZKA_GetChunkListByJobReq_t chunkRequest(ChunkListJobMsg_t* jobs, uint32_t count, int32_t includeAged) {
    ZKA_GetChunkListByJobReq_t req;
    req.jobCount = count;
    req.jobs = jobs;
    req.copyPrecedence = 2;
    req.includeAgedData = includeAged;
    req.dataType = 1;
    req.excludeSystemState = 1;
    req.excludeInvalidAF = 1;
    return req;
}

TEST_F(ListMessagesTest, TheChunkListCarriesEveryPieceOfTheJobs) {
    standInFor("archChunkByJob");
    g_rows = {chunkRow(5000, 600)};
    ChunkListJobMsg_t jobs[] = {{70, 2}};
    std::vector<long long> fields;
    post<ZKA_GetChunkListByJobResp_t>(kChunkList, chunkRequest(jobs, 1, 0), [&](const ZKA_GetChunkListByJobResp_t& r) {
        EXPECT_EQ(r.status, 0);
        // The two texts must be empty strings and not null pointers, so the pointers are asserted
        // before their contents are compared.
        ASSERT_NE(r.text1, nullptr);
        ASSERT_NE(r.text2, nullptr);
        EXPECT_STREQ(r.text1, "");
        EXPECT_STREQ(r.text2, "");
        ASSERT_EQ(r.count, 1u);
        const ChunkListMsg_t& e = r.entries[0];
        // Gathered in the order of the expected list below. jobId and quadrelId have no column in
        // the row: 70 and 2 are the job posted above.
        fields = {e.archGroupId, e.archCopyId, e.streamNum, e.mediaGroupId, e.mediaId, e.volumeId, e.archChunkId,
                  e.fileMarkerNo, e.version, e.chunkPhysicalSize, e.chunkLogicalSize, e.jobId, e.quadrelId, e.appId,
                  e.appType, e.dataType, e.archFileId, e.chunkNumber, e.physicalOffset, e.logicalOffset,
                  e.physicalSize, e.logicalSize, e.reserved1, e.reserved2, e.reserved3, e.reserved4};
    });
    EXPECT_EQ(fields, (std::vector<long long>{10, 101, 3, 80, 40, 300, 5000, 6, 2, 7000000000LL, 8000000000LL, 70, 2,
                                              500, 33, 1, 600, 1, 11, 12, 13, 14, 0, 0, 0, 0}));
}

// No rows are set here and the status is still 0: for chunks an empty result is a success, whereas
// the time list answers 1 for it.
TEST_F(ListMessagesTest, TheChunkListHandsTheDeploymentsOptionForMinus1AndOtherValuesUnchanged) {
    standInFor("archChunkByJob");
    // With the option at 1, the case that sends 0 proves that an explicit value is not overridden,
    // and the case that sends -1 that the option is used.
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    const struct {
        int32_t given;
        long long handed;
    } cases[] = {{-1, 1}, {0, 0}, {1, 1}};
    ChunkListJobMsg_t jobs[] = {{70, 2}, {71, 3}};
    for (const auto& c : cases) {
        // The inputs pile up over the loop; without this the second case would find four elements
        // instead of two.
        g_inputs.clear();
        post<ZKA_GetChunkListByJobResp_t>(kChunkList, chunkRequest(jobs, 2, c.given),
                                          [](const ZKA_GetChunkListByJobResp_t& r) { EXPECT_EQ(r.status, 0); });
        ASSERT_EQ(g_inputs.size(), 2u) << "one query per job";
        EXPECT_EQ(zk::db::asInt64(g_inputs[1][0]), 71) << "the second job's id";
        EXPECT_EQ(zk::db::asInt64(g_inputs[1][1]), 3) << "and its deployment";
        // Input 4 carries the aged-data choice, after the job id in input 0 and the deployment in
        // input 1.
        EXPECT_EQ(zk::db::asInt64(g_inputs[0][4]), c.handed) << c.given;
    }
}

// The first request has neither jobs nor an array and is a success. The row set here would show up
// in the reply if a query ran in spite of that.
TEST_F(ListMessagesTest, TheChunkListOfNoJobsIsEmptyAndAFailedQueryAnswers2) {
    standInFor("archChunkByJob");
    g_rows = {chunkRow(5000, 600)};
    post<ZKA_GetChunkListByJobResp_t>(kChunkList, chunkRequest(nullptr, 0, 0), [](const ZKA_GetChunkListByJobResp_t& r) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.count, 0u);
    });
    EXPECT_TRUE(g_inputs.empty());
    ChunkListJobMsg_t jobs[] = {{70, 2}};
    // Armed after the empty request, which makes no call and so would leave the fault waiting.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, kDiskIoError, "archChunkByJob");
    post<ZKA_GetChunkListByJobResp_t>(kChunkList, chunkRequest(jobs, 1, 0), [](const ZKA_GetChunkListByJobResp_t& r) {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.count, 0u);
        EXPECT_EQ(r.entries, nullptr);
    });
}

// A job or deployment too wide for its column names no job: the query is not
// asked for it, never for the job of its low half, and the other jobs are
// listed.
TEST_F(ListMessagesTest, TheChunkListNamesNoJobForAnIdTooWideForItsColumn) {
    standInFor("archChunkByJob");
    g_rows = {chunkRow(5000, 600)};
    // 2^32 plus an id keeps that id in its low 32 bits: 4294967366 cut to 32 bits is 70, so a
    // plain narrowing would ask for a job that nobody named.
    constexpr uint64_t kHigh = uint64_t{1} << 32;
    // The last two cases do fit: 0x80000005 is 2147483653 unsigned and -2147483643 as a signed
    // 32-bit number, which is INT32_MIN + 5. The form widened with its sign has to lead to the
    // same value.
    const struct {
        const char* what;
        ChunkListJobMsg_t job;
        std::vector<long long> handed;  // the job and deployment the query gets, none when empty
    } cases[] = {
        {"a job", {70, 2}, {70, 2}},
        {"a job too wide", {kHigh + 70, 2}, {}},
        {"a deployment too wide", {70, kHigh + 2}, {}},
        // a job from 2^31 is the negative number its column holds, widened with its sign or not
        {"job 2^31 + 5", {0x80000005, 2}, {INT32_MIN + 5, 2}},
        {"job 2^31 + 5 widened with its sign", {0xFFFFFFFF80000005, 2}, {INT32_MIN + 5, 2}},
    };
    for (const auto& c : cases) {
        g_inputs.clear();
        // Job 71 follows the job under test in each case, to show that skipping an id does not end
        // the list.
        ChunkListJobMsg_t jobs[] = {c.job, {71, 3}};
        uint32_t listed = 0;
        post<ZKA_GetChunkListByJobResp_t>(kChunkList, chunkRequest(jobs, 2, 0),
                                          [&](const ZKA_GetChunkListByJobResp_t& r) {
                                              EXPECT_EQ(r.status, 0) << c.what;
                                              listed = r.count;
                                          });
        std::vector<std::vector<long long>> asked;
        for (const DBRowValues& in : g_inputs) asked.push_back({zk::db::asInt64(in[0]), zk::db::asInt64(in[1])});
        std::vector<std::vector<long long>> expected;
        if (!c.handed.empty()) expected.push_back(c.handed);
        expected.push_back({71, 3});
        EXPECT_EQ(asked, expected) << c.what;
        EXPECT_EQ(listed, expected.size()) << c.what << ": one piece per job asked";
    }
}

// ---- MySQL log archive files ----

DBRowValues logRow(long long id) {
    // By position, with the archive file id third and its name fourth. The reply orders its fields
    // differently, so the expected entry below is not simply this row.
    return {0LL, 0LL, id, "log" + std::to_string(id), 2LL, 10LL, 4LL, 1000LL + id, 7LL, 500LL, 1LL};
}

// Flag value 2 asks for aged data. The case with 1 shows that the query looks at that bit and not
// at whether flags is nonzero.
TEST_F(ListMessagesTest, TheMySQLListHandsExactlyTheSubclientsAndTheAgedBit) {
    standInFor("ArchGetMySQLLogArchFilesByTime");
    g_rows = {logRow(3), logRow(4)};
    const struct {
        uint64_t flags;
        long long includeAged;
    } cases[] = {{2, 1}, {1, 0}};
    int32_t subclients[] = {12, 40};
    for (const auto& c : cases) {
        g_inputs.clear();
        std::vector<std::vector<long long>> entries;
        std::vector<std::string> names;
        // The 2 is the number of elements in subclients. The request points at that array, so it
        // must outlive the post.
        ZKA_GetMySQLLogArchFileListByTimeReq_t req{77, 2, subclients, 5000, c.flags};
        post<ZKA_GetMySQLLogArchFileListByTimeResp_t>(kMySQLList, req,
                                                      [&](const ZKA_GetMySQLLogArchFileListByTimeResp_t& r) {
                                                          EXPECT_EQ(r.status, 0);
                                                          EXPECT_STREQ(r.text, "");
                                                          for (uint32_t i = 0; i < r.count; ++i) {
                                                              const auto& e = r.entries[i];
                                                              names.push_back(e.name);
                                                              entries.push_back({e.archFileId, e.quadrelId, e.jobId,
                                                                                 e.appId, e.createTime, e.archGroupId,
                                                                                 e.fileType, e.backupLevel,
                                                                                 e.reserved1, e.reserved2});
                                                          }
                                                      });
        ASSERT_EQ(g_inputs.size(), 1u);
        // The subclients become one text with an element per id, in the order given. The leading
        // 77 of the request is not handed over.
        EXPECT_EQ(g_inputs[0], (DBRowValues{5000LL, c.includeAged, "<APPID>12</APPID><APPID>40</APPID>"}));
        EXPECT_EQ(names, (std::vector<std::string>{"log3", "log4"}));
        // The second row has id 4, hence createTime 1004. The 4 further on is the file type, which
        // logRow gives to each row.
        EXPECT_EQ(entries[1], (std::vector<long long>{4, 2, 7, 500, 1004, 10, 4, 1, 0, 0}));
    }
}

// The status is -1, neither the injected 2010 nor the 2 that the other two lists answer for a
// failed query.
TEST_F(ListMessagesTest, AFailedMySQLQueryAnswersItsCode) {
    standInFor("ArchGetMySQLLogArchFilesByTime");
    zk::db::faults::injectNext(zk::db::faults::Point::Call, kDiskIoError, "ArchGetMySQLLogArchFilesByTime");
    int32_t subclients[] = {12};
    ZKA_GetMySQLLogArchFileListByTimeReq_t req{77, 1, subclients, 5000, 0};
    post<ZKA_GetMySQLLogArchFileListByTimeResp_t>(kMySQLList, req, [](const ZKA_GetMySQLLogArchFileListByTimeResp_t& r) {
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.count, 0u);
        EXPECT_EQ(r.entries, nullptr);
    });
}

// Builds its own network, session and manager, because the sends have to be made to fail before
// the request is posted.
TEST_F(ListMessagesTest, AnUnsentMySQLListIsLogged) {
    standInFor("ArchGetMySQLLogArchFilesByTime");
    int32_t subclients[] = {12};
    ZKA_GetMySQLLogArchFileListByTimeReq_t req{77, 1, subclients, 5000, 0};
    InProcessNetwork net("client1");
    net.setFailSends(true);
    // The session points at the network and the manager at the session, so they are declared in
    // this order and destroyed in the reverse one.
    ZkSessionSend session(&net);
    ArchiveManagerHX hx(&session);
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    hx.post(kMySQLList, 0, &buffer);
    // With the send refused the client gets nothing, and the log line is what tells of the lost
    // reply.
    EXPECT_TRUE(net.replies().empty());
    EXPECT_TRUE(capture.contains("Error sending response ZKA_GET_MYSQL_LOGARCHFILE_LIST_BY_TIME_RESP - error ["));
}

}  // namespace
