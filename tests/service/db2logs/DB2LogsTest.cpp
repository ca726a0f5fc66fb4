// The DB2 log requests through the dispatcher: the log range of an archive
// file recorded and then listed, the four log lists (entries in the reverse of
// the procedure's rows, the include-aged bits, nothing found, a database
// error) and the backup images of an instance.
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtable.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/db2logs/DB2LogMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

using zk::db::faults::Point;

constexpr uint64_t kCreate = 0x0D000080, kCreateReply = 0x0D000081;
constexpr uint64_t kByTime60 = 0x0D0000CE, kByNumber60 = 0x0D0000CF, kReply60 = 0x0D000084;
constexpr uint64_t kByTime80 = 0x0D00011C, kByNumber80 = 0x0D00011A, kReply80 = 0x0D00011B;
constexpr uint64_t kImages = 0x0D000118, kImagesReply = 0x0D000119;

// What a list reply carried, read inside the send.
struct Listed {
    uint64_t status = 99;
    uint32_t count = 0;
    bool nullEntries = true;
    std::vector<DB2LogMsg60_t> logs;
    std::vector<std::string> names;  // version 80
};

// Client 900's instance 3 and backup set 4 (subclient 600): log archive files
// 1, 2 and 3 (created 1000, 2000, 3000; 3 only on an aged copy) whose log
// numbers all hold 250, file 4 of a name with a quote, file 6 without a log
// range, and file 5 only in deployment 3.
class DB2Logs : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (600, 900, 62, 3, 4);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
            " (1, 'SAMPLE.LOG1', 2, 10, 600, 4, 1000, 7, 1), (2, 'SAMPLE.LOG2', 2, 10, 600, 4, 2000, 8, 1),"
            " (3, 'SAMPLE.LOG3', 2, 10, 600, 4, 3000, 9, 1), (4, 'O''B.LOG', 2, 10, 600, 4, 4000, 9, 1),"
            " (6, 'SAMPLE.LOG6', 2, 10, 600, 4, 6000, 9, 1), (5, 'SAMPLE.LOG5', 3, 10, 600, 4, 5000, 9, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags) VALUES (1, 2, 101, 1, 0),"
            " (2, 2, 101, 1, 0), (3, 2, 101, 1, 256), (4, 2, 101, 1, 0), (6, 2, 101, 1, 0), (5, 3, 101, 1, 0);"
            "INSERT INTO archDB2Log (archFileId, quadrelId, firstLogTime, lastLogTime, firstLogNumber, lastLogNumber)"
            " VALUES (1, 2, 900, 1000, 100, 299), (2, 2, 1900, 2000, 200, 299), (3, 2, 2900, 3000, 250, 399),"
            " (4, 2, 3900, 4000, 400, 499);");
        ZKGlobalParam::set("ShowAgedDataOption", "1");
    }

    template <class Req>
    void fillCommon(Req& req, const char* archiveName, uint64_t flags, uint64_t copyPrecedence = 0) {
        req.quadrelId = 2;
        req.clientId = 900;
        req.instanceId = 3;
        req.backupsetId = 4;
        req.archiveName = archiveName;
        req.flags = flags;
        req.copyPrecedence = copyPrecedence;
    }

    // Posts one of the four lists (by time from firstTime to lastTime, or by
    // log number 250) and reads its reply.
    Listed list(uint64_t code, const char* archiveName = "SAMPLE", uint64_t flags = 0, uint64_t firstTime = 0,
                uint64_t lastTime = 3500, uint64_t copyPrecedence = 0) {
        Listed seen;
        net.clearReplies();
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
            if (code == kByTime60 || code == kByNumber60) {
                const auto& reply = *static_cast<const ZKA_ListDB2LogsResp_t*>(data);
                read(seen, reply);
                for (uint32_t i = 0; i < reply.count; ++i) seen.logs.push_back(reply.entries[i]);
            } else {
                const auto& reply = *static_cast<const ZKA_ListDB2Logs80Resp_t*>(data);
                read(seen, reply);
                for (uint32_t i = 0; i < reply.count; ++i) {
                    seen.logs.push_back(reply.entries[i].log);
                    seen.names.push_back(reply.entries[i].archFileName);
                }
            }
        });
        if (code == kByTime60) {
            ZKA_ListDB2LogsByTime60Req_t req;
            fillCommon(req, archiveName, flags, copyPrecedence);
            req.firstTime = firstTime;
            req.lastTime = lastTime;
            post(code, req);
        } else if (code == kByTime80) {
            ZKA_ListDB2LogsByTime80Req_t req;
            fillCommon(req.fields, archiveName, flags, copyPrecedence);
            req.jobId = 77;
            req.fields.firstTime = firstTime;
            req.fields.lastTime = lastTime;
            post(code, req);
        } else if (code == kByNumber60) {
            ZKA_ListDB2LogsByLogNumber60Req_t req;
            fillCommon(req, archiveName, flags, copyPrecedence);
            req.logNumber = 250;
            post(code, req);
        } else {
            ZKA_ListDB2LogsByLogNumber80Req_t req;
            fillCommon(req.fields, archiveName, flags, copyPrecedence);
            req.jobId = 77;
            req.fields.logNumber = 250;
            post(code, req);
        }
        EXPECT_EQ(net.replies().size(), 1u);
        if (!net.replies().empty()) {
            EXPECT_EQ(net.replies()[0].code, (code == kByTime60 || code == kByNumber60) ? kReply60 : kReply80);
        }
        return seen;
    }

    template <class Resp>
    static void read(Listed& seen, const Resp& reply) {
        seen.status = reply.status;
        seen.count = reply.count;
        seen.nullEntries = reply.entries == nullptr;
    }

    static std::vector<int64_t> fileIds(const Listed& seen) {
        std::vector<int64_t> ids;
        for (const auto& log : seen.logs) ids.push_back(log.archFileId);
        return ids;
    }

    ZKA_CreateDB2ArchLogResp_t create(uint64_t archFileId) {
        net.clearReplies();
        ZKA_CreateDB2ArchLogReq_t req{archFileId, 5900, 6000, 600, 699};
        post(kCreate, req);
        return onlyReply<ZKA_CreateDB2ArchLogResp_t>(kCreateReply);
    }

    long long logRows(int archFileId) const {
        return catalog.scalar("SELECT COUNT(*) FROM archDB2Log WHERE archFileId = " + std::to_string(archFileId));
    }

    // Every line logged, as "tag [job]: text".
    std::vector<std::string> loggedLines() const {
        std::vector<std::string> lines;
        for (const auto& line : capture.lines())
            lines.push_back(line.tag + " [" + std::to_string(line.jobId) + "]: " + line.text);
        return lines;
    }

    int linesWith(const std::string& fragment) const {
        int count = 0;
        for (const auto& line : capture.lines()) count += line.text.find(fragment) != std::string::npos;
        return count;
    }
};

TEST_F(DB2Logs, EveryListAnswersTheProcedureRowsInReverse) {
    for (uint64_t code : {kByTime60, kByTime80, kByNumber60, kByNumber80}) {
        const Listed seen = list(code);
        EXPECT_EQ(seen.status, 0u) << code;
        EXPECT_EQ(fileIds(seen), (std::vector<int64_t>{3, 2, 1})) << code;
        ASSERT_EQ(seen.logs.size(), 3u) << code;
        const DB2LogMsg60_t& third = seen.logs[0];
        EXPECT_EQ((std::vector<int64_t>{third.quadrelId, third.archGroupId, third.appId, third.reserved,
                                        third.createTime, third.copyId, third.firstLogTime, third.lastLogTime,
                                        third.firstLogNumber, third.lastLogNumber}),
                  (std::vector<int64_t>{2, 10, 600, 0, 3000, 101, 2900, 3000, 250, 399}))
            << code;
        if (code == kByTime80 || code == kByNumber80)
            EXPECT_EQ(seen.names, (std::vector<std::string>{"SAMPLE.LOG3", "SAMPLE.LOG2", "SAMPLE.LOG1"}));
        else
            EXPECT_TRUE(seen.names.empty());
    }
    capture.clear();
    list(kByTime80, "SAMPLE", 0, 1500);  // the window leaves file 1 out
    EXPECT_EQ(linesWith("Found [2] archive files for quadrelId [2] clientId [900] instanceId [3] backupsetId [4] "
                        "archiveName [SAMPLE] firstTime [1500] lastTime [3500] copyPrecedence [0] includeAgedData [1]"),
              1);
}

// A file is listed when its log times meet the window, both ends included:
// file 1 holds 900-1000, file 2 1900-2000, file 3 2900-3000. Files 20 (copy
// flag 1, and a copy row of deployment 3's file 20) and 21, created together,
// hold 5500-5600; so do files that one condition each keeps out: 22 of client
// 901, 23 of instance 9, 24 of backup set 8, deployment 3's 25, the invalid 26
// and 27, whose log range is deployment 3's.
TEST_F(DB2Logs, TheTimeWindowMeetsEachFilesLogTimes) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (601, 901, 62, 3, 4),"
        " (602, 900, 62, 9, 4), (603, 900, 62, 3, 8);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (20, 'SAMPLE.L20', 2, 10, 600, 4, 5600, 20, 1), (21, 'SAMPLE.L21', 2, 10, 600, 4, 5600, 21, 1),"
        " (22, 'SAMPLE.L22', 2, 10, 601, 4, 5600, 22, 1), (23, 'SAMPLE.L23', 2, 10, 602, 4, 5600, 23, 1),"
        " (24, 'SAMPLE.L24', 2, 10, 603, 4, 5600, 24, 1), (25, 'SAMPLE.L25', 3, 10, 600, 4, 5600, 25, 1),"
        " (26, 'SAMPLE.L26', 2, 10, 600, 4, 5600, 26, 0), (27, 'SAMPLE.L27', 2, 10, 600, 4, 5600, 27, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags) VALUES (20, 2, 101, 1, 1),"
        " (20, 3, 101, 1, 0), (21, 2, 101, 1, 0), (22, 2, 101, 1, 0), (23, 2, 101, 1, 0), (24, 2, 101, 1, 0),"
        " (25, 3, 101, 1, 0), (26, 2, 101, 1, 0), (27, 2, 101, 1, 0);"
        "INSERT INTO archDB2Log (archFileId, quadrelId, firstLogTime, lastLogTime, firstLogNumber, lastLogNumber)"
        " SELECT id, quadrelId, 5500, 5600, 900, 999 FROM archFile WHERE id BETWEEN 20 AND 26;"
        "INSERT INTO archDB2Log (archFileId, quadrelId, firstLogTime, lastLogTime, firstLogNumber, lastLogNumber)"
        " VALUES (27, 3, 5500, 5600, 900, 999)");
    struct Case {
        uint64_t firstTime, lastTime;
        std::vector<int64_t> files;
    } cases[] = {
        {1000, 3500, {3, 2, 1}},  // file 1's last log time on the edge
        {1001, 3500, {3, 2}},
        {0, 2900, {3, 2, 1}},     // file 3's first log time on the edge
        {0, 2899, {2, 1}},
        {950, 960, {1}},          // inside file 1's range
        {1950, 2950, {3, 2}},     // over the end of file 2's and the start of file 3's
        {5500, 5600, {21, 20}},
    };
    for (const Case& c : cases)
        for (uint64_t code : {kByTime60, kByTime80})
            EXPECT_EQ(fileIds(list(code, "SAMPLE", 0, c.firstTime, c.lastTime)), c.files)
                << c.firstTime << "-" << c.lastTime << " " << code;
    // Aged data excluded: copy flag 1 is no aged mark.
    EXPECT_EQ(fileIds(list(kByTime60, "SAMPLE", 0x8, 5500, 5600)), (std::vector<int64_t>{21, 20}));
}

// Each file is read from the valid copy of the precedence asked for, or from
// its lowest-numbered valid copy. Copy 2 holds files 1, 2 and 3 (aged); file
// 1's copy 1 is no longer valid; file 2's copy 1 row is of deployment 3's
// file 2.
TEST_F(DB2Logs, EachLogFileIsReadFromItsCopy) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (102, 10, 2, 'Second');"
        "UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 1;"
        "UPDATE archFileCopy SET quadrelId = 3 WHERE archFileId = 2;"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags) VALUES (1, 2, 102, 1, 0),"
        " (2, 2, 102, 1, 0), (3, 2, 102, 1, 256);");
    struct Case {
        uint64_t precedence;
        std::vector<std::pair<int64_t, int64_t>> fileCopies;
    } cases[] = {
        {0, {{3, 101}, {2, 102}, {1, 102}}},
        {2, {{3, 102}, {2, 102}, {1, 102}}},
        {1, {{3, 101}}},
    };
    for (const Case& c : cases)
        for (uint64_t code : {kByTime60, kByTime80, kByNumber60, kByNumber80}) {
            std::vector<std::pair<int64_t, int64_t>> seen;
            for (const auto& log : list(code, "SAMPLE", 0, 0, 3500, c.precedence).logs)
                seen.emplace_back(log.archFileId, log.copyId);
            EXPECT_EQ(seen, c.fileCopies) << c.precedence << " " << code;
        }
}

// Bit 0x10 counts only with bit 0x8; without it the option decides.
TEST_F(DB2Logs, TheIncludeAgedBitsOverrideTheOptionOnlyWithBit8) {
    struct Case {
        const char* option;
        uint64_t flags;
        std::vector<int64_t> files;
    } cases[] = {
        {"1", 0x0, {3, 2, 1}}, {"1", 0x8, {2, 1}}, {"1", 0x18, {3, 2, 1}},
        {"0", 0x0, {2, 1}},    {"0", 0x10, {2, 1}}, {"0", 0x18, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        ZKGlobalParam::set("ShowAgedDataOption", c.option);
        for (uint64_t code : {kByTime60, kByNumber80})
            EXPECT_EQ(fileIds(list(code, "SAMPLE", c.flags)), c.files) << c.option << " " << c.flags << " " << code;
    }
}

// A database error is logged by whoever fetched: the handler itself (a job
// line in version 80 by time), or for version 80 by log number the in-process
// search.
TEST_F(DB2Logs, NothingFoundIsStatus1AndADatabaseErrorStatus2) {
    const struct {
        uint64_t code;
        const char* errorLine;
    } cases[] = {
        {kByTime60, "AMHX::listDB2LogsByTime [0]: injected fault at fetch"},
        {kByTime80, "AMHX::listDB2LogsByTime [77]: injected fault at fetch"},
        {kByNumber60, "AMHX::listDB2LogsByLogNumber [0]: injected fault at fetch"},
        {kByNumber80, "ArMgrHX::listDB2LogsByLogNumber [0]: injected fault at fetch"},
    };
    for (const auto& c : cases) {
        capture.clear();
        Listed seen = list(c.code, "OTHER");
        EXPECT_EQ(std::make_tuple(seen.status, seen.count, seen.nullEntries), std::make_tuple(1ull, 0u, true))
            << c.code;
        EXPECT_EQ(linesWith("No qualified archive file found"), 1) << c.code;
        // A precedence too wide for its input is never precedence 0.
        seen = list(c.code, "SAMPLE", 0, 0, 3500, 1ull << 32);
        EXPECT_EQ(std::make_tuple(seen.status, seen.count, seen.nullEntries), std::make_tuple(1ull, 0u, true))
            << c.code;
        capture.clear();
        injectFetchFault(2011);
        seen = list(c.code, "SAMPLE", 0x18);  // no read of the option to take the fault
        EXPECT_EQ(std::make_tuple(seen.status, seen.count, seen.nullEntries), std::make_tuple(2ull, 0u, true))
            << c.code;
        EXPECT_EQ(loggedLines(), std::vector<std::string>{c.errorLine}) << c.code;
    }
}

// The archive name reaches the procedure as data, quote and all.
TEST_F(DB2Logs, AnArchiveNameWithAQuoteIsMatchedAsData) {
    const Listed seen = list(kByNumber60, "O'B", 0, 0);
    EXPECT_EQ(seen.status, 1u);  // file 4 holds logs 400-499
    ZKA_ListDB2LogsByTime80Req_t req;
    fillCommon(req.fields, "O'B", 0);
    req.fields.lastTime = 5000;
    Listed byTime;
    net.clearReplies();
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto& reply = *static_cast<const ZKA_ListDB2Logs80Resp_t*>(data);
        for (uint32_t i = 0; i < reply.count; ++i) byTime.names.push_back(reply.entries[i].archFileName);
    });
    post(kByTime80, req);
    DBtable::b_newDBBase = false;  // in text mode too
    post(kByTime80, req);
    DBtable::b_newDBBase = true;
    EXPECT_EQ(byTime.names, (std::vector<std::string>{"O'B.LOG", "O'B.LOG"}));
}

TEST_F(DB2Logs, ALogRangeRecordedIsListed) {
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    zk::settings::resetOnceValues();
    const ZKA_CreateDB2ArchLogResp_t reply = create(6);
    EXPECT_EQ(std::make_tuple(reply.archFileId, reply.status), std::make_tuple(6ull, 0ull));
    EXPECT_EQ(linesWith("Created an archDB2Log entry for archFileId [6] firstLogTime [5900] lastLogTime [6000] "
                        "firstLogNumber [600] lastLogNumber [699]"),
              1);
    ZKA_ListDB2LogsByLogNumber80Req_t req;
    fillCommon(req.fields, "SAMPLE", 0);
    req.fields.logNumber = 650;
    Listed seen;
    net.clearReplies();
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto& listed = *static_cast<const ZKA_ListDB2Logs80Resp_t*>(data);
        for (uint32_t i = 0; i < listed.count; ++i) seen.logs.push_back(listed.entries[i].log);
    });
    post(kByNumber80, req);
    ASSERT_EQ(seen.logs.size(), 1u);
    const DB2LogMsg60_t& log = seen.logs[0];
    EXPECT_EQ((std::vector<int64_t>{log.archFileId, log.firstLogTime, log.lastLogTime, log.firstLogNumber,
                                    log.lastLogNumber}),
              (std::vector<int64_t>{6, 5900, 6000, 600, 699}));
}

// Every refusal and failure answers with the request's archive file id and
// leaves no row; a failed commit is rolled back, so the next request can write.
TEST_F(DB2Logs, CreationFailuresWriteNothing) {
    struct Case {
        const char* what;
        uint64_t archFileId;
        Point fault;
        int code;
        uint64_t status;
        const char* line;
    } cases[] = {
        {"only in another deployment", 5, Point::Register, 0, 1,
         "No archFile table entry for archFileId [5] quadrelId [2]."},
        {"an id no column holds", 0x100000006ull, Point::Register, 0, 1, "No archFile table entry"},
        {"a range already recorded", 1, Point::Register, 0, 2, "Error creating an archDB2Log entry for archFileId [1]"},
        {"the start fails", 6, Point::Start, 2011, 2, "Error starting transaction in AMHX::createDB2ArchLog()"},
        {"the read fails", 6, Point::Fetch, 2011, 2,
         "Error retrieving from archFile table for archFileId [6] quadrelId [2]."},
        {"the commit fails", 6, Point::Commit, 2011, 2, "Error committing transaction in AMHX::createDB2ArchLog(): [2011"},
    };
    for (const Case& c : cases) {
        capture.clear();
        if (c.code) zk::db::faults::injectNext(c.fault, c.code);
        const ZKA_CreateDB2ArchLogResp_t reply = create(c.archFileId);
        EXPECT_EQ(reply.archFileId, c.archFileId) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(linesWith(c.line), 1) << c.what;
        EXPECT_EQ(logRows(6) + logRows(5), 0) << c.what;
        EXPECT_EQ(logRows(1), 1) << c.what;
    }
    EXPECT_EQ(create(6).status, 0u);
    EXPECT_EQ(logRows(6), 1);
}

// Client 900's DB2 instance "INST" and backup set "DB": two archive files of
// one image on node 0 (job 7, initiated by 4), one of another image on an aged
// copy; the images list newest first, with the size of the image's first
// (newest) archive file. Images of later timestamps that are not the
// instance's: file 14 of client 901, 15 of application type 63, 16 of
// instance 8 and file 17 no longer valid. Deployment 3 has copy rows of a
// file 11 and of a file 13 (not aged) and the statistics of a job 7.
TEST_F(DB2Logs, BackupImagesAreAnsweredWithTheirTimestamps) {
    sql("INSERT INTO APP_InstanceName (id, name) VALUES (3, 'INST');"
        "INSERT INTO APP_BackupSetName (id, name) VALUES (4, 'DB'), (5, 'NONE');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (601, 901, 62, 3, 4),"
        " (602, 900, 63, 3, 4), (603, 900, 62, 8, 4);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (11, 'INST_DB_NODE0000.20240102030405.001', 2, 10, 600, 1, 1000, 7, 1, 1),"
        " (12, 'INST_DB_NODE0000.20240102030405.002', 2, 10, 600, 1, 1001, 7, 1, 1),"
        " (13, 'INST_DB_NODE0000.20240105000000.001', 2, 10, 600, 1, 2000, 8, 2, 1),"
        " (14, 'INST_DB_NODE0000.20240110000000.001', 2, 10, 601, 1, 3000, 8, 1, 1),"
        " (15, 'INST_DB_NODE0000.20240111000000.001', 2, 10, 602, 1, 3000, 8, 1, 1),"
        " (16, 'INST_DB_NODE0000.20240112000000.001', 2, 10, 603, 1, 3000, 8, 1, 1),"
        " (17, 'INST_DB_NODE0000.20240113000000.001', 2, 10, 600, 1, 3000, 8, 1, 0);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, flags) VALUES"
        " (11, 2, 101, 1, 10, 0), (12, 2, 101, 1, 20, 0), (13, 2, 101, 1, 30, 256), (14, 2, 101, 1, 40, 0),"
        " (15, 2, 101, 1, 50, 0), (16, 2, 101, 1, 60, 0), (17, 2, 101, 1, 70, 0), (11, 3, 101, 1, 80, 0),"
        " (13, 3, 101, 1, 90, 0);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, initFrom) VALUES (7, 2, 4), (7, 3, 9);");
    struct Image {
        std::string timeStamp;
        uint64_t node, streams, initFrom, level, aged;
        int64_t size;
        bool operator==(const Image&) const = default;
    };
    std::vector<Image> images;
    uint64_t status = 99;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
        const auto& reply = *static_cast<const ZKA_GetDB2BackupListResp_t*>(data);
        status = reply.status;
        for (uint32_t i = 0; i < reply.count; ++i) {
            const DB2BackupMsg_t& e = reply.entries[i];
            images.push_back({e.timeStamp, e.nodeNumber, e.numStreams, e.initFrom, e.backupLevel, e.isAged,
                              e.backupSize});
        }
    });
    ZKA_GetDB2BackupListReq_t req{55, 900, 62, 3, 4, 12345, 0, 0, 0};
    post(kImages, req);
    EXPECT_EQ(onlyReply<ZKA_GetDB2BackupListResp_t>(kImagesReply).count, 2u);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(images,
              (std::vector<Image>{{"20240105000000", 0, 1, 0, 2, 1, 30}, {"20240102030405", 0, 2, 4, 1, 0, 20}}));

    images.clear();
    net.clearReplies();
    ZKGlobalParam::set("ShowAgedDataOption", "0");  // without the image on an aged copy
    post(kImages, req);
    EXPECT_EQ(images, (std::vector<Image>{{"20240102030405", 0, 2, 4, 1, 0, 20}}));
    ZKGlobalParam::set("ShowAgedDataOption", "1");

    images.clear();
    net.clearReplies();
    req.backupSetId = 5;  // no image: no failure
    post(kImages, req);
    EXPECT_EQ(onlyReply<ZKA_GetDB2BackupListResp_t>(kImagesReply).status, 0u);
    EXPECT_TRUE(images.empty());

    net.clearReplies();
    req.backupSetId = 4;
    zk::db::faults::injectNext(Point::Call, 2011, "archFileForDB2Backupset");
    post(kImages, req);
    const auto failed = onlyReply<ZKA_GetDB2BackupListResp_t>(kImagesReply);
    EXPECT_EQ(std::make_tuple(failed.status, failed.count), std::make_tuple(1ull, 0u));
    EXPECT_EQ(linesWith("Error retrieving DB2 backup from hubrix DB"), 1);
}

}  // namespace
