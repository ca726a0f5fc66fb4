// The oldest archive file, the last one of an instance and the last one of
// each backup cycle, read on a small catalogue; the messages of the
// diagnosis's reasons that the catalogue's own procedure does not give.
#include <ostream>
#include <string>
#include <vector>

#include "Db/Proc/archFileByTimeDiagnose.h"
#include "frame/records/InProcessArgs.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/afilequeries/SearchTimeText.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace {

using afilequeriestest::BodyStandIn;

std::vector<std::string> textsOf(const EvMessageContainer& container) {
    std::vector<std::string> texts;
    for (const auto& argument : container.arguments())
        texts.push_back(argument.kind == 11 ? argument.bytes : "#" + std::to_string(argument.kind));
    return texts;
}

// The fields of an oldest-file result, every one but the caller's container.
struct Oldest {
    uint64_t archFileId, quadrelId, archGroupId, appId, backupLevel, dataType, createTime;
    bool operator==(const Oldest&) const = default;
};
Oldest oldestOf(const GetOldestArchFileRet_t& r) {
    return {r.archFileId, r.quadrelId, r.archGroupId, r.appId, r.backupLevel, r.dataType, r.createTime};
}
void PrintTo(const Oldest& o, std::ostream* out) {
    *out << "{file " << o.archFileId << " " << o.quadrelId << "/" << o.archGroupId << " app " << o.appId << " level "
         << o.backupLevel << " type " << o.dataType << " created " << o.createTime << "}";
}

// A search's hit, every field but the container (checked on its own).
struct Hit {
    uint64_t quadrelId, archGroupId, archFileId, archCopyId, createTime, dataType;
    bool operator==(const Hit&) const = default;
};
Hit hitOf(const GetAfileByTimeRetHX_t& r) {
    return {r.afile.quadrelId, r.afile.archGroupId, r.afile.archFileId, r.archCopyId, r.createTime, r.dataType};
}
void PrintTo(const Hit& h, std::ostream* out) {
    *out << "{" << h.quadrelId << "/" << h.archGroupId << "/" << h.archFileId << " copy " << h.archCopyId
         << " created " << h.createTime << " type " << h.dataType << "}";
}

// A row of the search by time, every column.
struct Row {
    int afileId, quadrelId, agroupId, copyId, fileType, createTime, jobId, backupLevel;
    long long physicalSize, logicalSize;
    bool operator==(const Row&) const = default;
};
Row rowOf(const ArchFileByTime_t& r) {
    return {r.r_afileId,    r.r_quadrelId, r.r_agroupId,     r.r_copyId,        r.r_fileType,
            r.r_createTime, r.r_jobId,     r.r_backupLevel, r.r_physicalSize, r.r_logicalSize};
}
std::vector<Row> rowsOf(const std::vector<ArchFileByTime_t>& rows) {
    std::vector<Row> out;
    for (const ArchFileByTime_t& r : rows) out.push_back(rowOf(r));
    return out;
}
void PrintTo(const Row& r, std::ostream* out) {
    *out << "{file " << r.afileId << " " << r.quadrelId << "/" << r.agroupId << " copy " << r.copyId << " type "
         << r.fileType << " created " << r.createTime << " job " << r.jobId << " level " << r.backupLevel
         << " sizes " << r.physicalSize << "/" << r.logicalSize << "}";
}

// Subclient 500's cycles of type 1 files: F1 (job 1, with a second full file
// F1b), I1 (job 2), F2 (job 3), I2 (job 4); an index file (type 2) of job 1
// and an invalid type-1 file; subclient 501 has a type-1 file on an aged copy
// only, subclient 502 one without any copy. I1's second copy (102) holds
// other sizes than its first.
class SearchesByTimeTest : public afilequeriestest::ByTimeTest {
protected:
    void SetUp() override {
        ByTimeTest::SetUp();
        afile({.id = 1, .appId = 500, .fileType = 1, .cTime = 100, .jobId = 1, .backupLevel = 1});
        afile({.id = 5, .appId = 500, .fileType = 1, .cTime = 110, .jobId = 1, .backupLevel = 1});
        afile({.id = 2, .appId = 500, .fileType = 1, .cTime = 200, .jobId = 2, .backupLevel = 2});
        afile({.id = 3, .appId = 500, .fileType = 1, .cTime = 300, .jobId = 3, .backupLevel = 1});
        afile({.id = 4, .appId = 500, .fileType = 1, .cTime = 400, .jobId = 4, .backupLevel = 2});
        afile({.id = 6, .appId = 500, .fileType = 2, .cTime = 120, .jobId = 1, .backupLevel = 1});
        afile({.id = 7, .appId = 500, .fileType = 1, .cTime = 50, .jobId = 9, .backupLevel = 1, .isValid = 0});
        afile({.id = 8, .appId = 501, .fileType = 1, .cTime = 60, .jobId = 8, .backupLevel = 1});
        afile({.id = 9, .appId = 502, .fileType = 1, .cTime = 80, .jobId = 10, .backupLevel = 1});
        for (int id : {1, 2, 3, 4, 5, 6, 7}) copy(id, 101);
        copy(2, 102, 0, 20);
        copy(8, 101, 0x100);
    }

    // Runs the diagnosis with message 77 in its container, and checks the
    // reason, the message it leaves and that message's texts.
    void expectDiagnosis(GetAfileByTimeArgsHX_t args, int reason, int messageId,
                         const std::vector<std::string>& arguments, const char* what) {
        EvMessageContainer container;
        container.SetMessageID(77, true);
        int got = -1;
        EXPECT_EQ(hx.getArchFileByTimeDiagnose(&args, got, &container), 0) << what;
        EXPECT_EQ(got, reason) << what;
        EXPECT_EQ(container.GetMessageID(), messageId) << what;
        EXPECT_EQ(textsOf(container), arguments) << what;
    }
};

TEST_F(SearchesByTimeTest, OldestArchFileOfASubclientOrOfAClientsApplications) {
    // Older files of near misses of client 900's type-33 applications: one of
    // the client's type-29 application, one of client 901's type-33 one.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
        " (503, 900, 29, 7, 1, 'other type'), (504, 901, 33, 7, 1, 'other client')");
    afile({.id = 11, .appId = 503, .fileType = 1, .cTime = 10, .jobId = 11, .backupLevel = 1});
    afile({.id = 12, .appId = 504, .fileType = 2, .cTime = 20, .jobId = 12, .backupLevel = 1});
    struct Case {
        const char* what;
        uint64_t clientId, appTypeId, appId, dataType;
        int status;
        Oldest found;
        int messageId;  // in the container after the call (77 untouched)
    };
    // The index file 6 has another level than its type.
    const Case cases[] = {
        {"a subclient's oldest of a type", 0, 0, 500, 1, 0, {1, 2, 10, 500, 1, 1, 100}, 77},
        {"a subclient's oldest index file", 0, 0, 500, 2, 0, {6, 2, 10, 500, 1, 2, 120}, 77},
        // Copies play no part here: 8 lies on an aged copy only; 7 is invalid.
        {"any type of the client's applications", 900, 33, 0, 0, 0, {8, 2, 10, 501, 1, 1, 60}, 77},
        {"a type of the client's applications", 900, 33, 0, 2, 0, {6, 2, 10, 500, 1, 2, 120}, 77},
        {"a type of the client's applications, past the invalid 7", 900, 33, 0, 1, 0, {8, 2, 10, 501, 1, 1, 60}, 77},
        {"a miss explained", 0, 0, 501, 1, 100, {}, 0x5000003F},
        {"a miss with nothing to explain", 900, 33, 0, 3, 100, {}, 77},
        {"nothing named", 0, 33, 0, 1, 36, {}, 77},
        {"a client without a type", 900, 0, 0, 1, 36, {}, 77},
    };
    for (const Case& c : cases) {
        GetOldestArchFileArgs_t args;
        args.clientId = c.clientId;
        args.appTypeId = c.appTypeId;
        args.appId = c.appId;
        args.dataType = c.dataType;
        EvMessageContainer container;
        container.SetMessageID(77, true);
        GetOldestArchFileRet_t ret;
        ret.messageContainer = &container;
        EXPECT_EQ(hx.getOldestArchFile(&args, &ret), c.status) << c.what;
        EXPECT_EQ(args.includeAgedData, 0) << c.what << ": the option is written back";
        EXPECT_EQ(oldestOf(ret), c.found) << c.what;
        EXPECT_EQ(ret.messageContainer, &container) << c.what;
        EXPECT_EQ(container.GetMessageID(), c.messageId) << c.what;
    }
    GetOldestArchFileArgs_t aged;
    aged.appId = 501;
    aged.dataType = 1;
    aged.includeAgedData = 1;
    GetOldestArchFileRet_t found;
    EXPECT_EQ(hx.getOldestArchFile(&aged, &found), 0);
    EXPECT_EQ(oldestOf(found), (Oldest{8, 2, 10, 501, 1, 1, 60}));

    injectFetchFault();
    GetOldestArchFileArgs_t failing;
    failing.clientId = 900;
    failing.appTypeId = 33;
    failing.includeAgedData = 0;  // the option would read first
    EXPECT_EQ(hx.getOldestArchFile(&failing, &found), 2011);
}

TEST_F(SearchesByTimeTest, LastArchFileOfAnInstanceOrItsReason) {
    GetAfileByTimeArgsHX_t args;
    args.dataType = 1;
    args.time = 250;
    GetAfileByTimeRetHX_t ret;
    int appId = 0, backupSetId = 0;
    std::string subclient, backupSet;
    ASSERT_EQ(hx.getLastAfileOfInstance(900, 33, 7, &args, &ret, appId, subclient, backupSetId, backupSet), 0);
    // The lowest copy number of two; the data type is the caller's to keep.
    EXPECT_EQ(hitOf(ret), (Hit{2, 10, 2, 101, 200, 0}));
    EXPECT_EQ(ret.messageContainer, nullptr);
    EXPECT_EQ(args.includeAgedData, 0);
    EXPECT_EQ((std::vector<std::string>{std::to_string(appId), subclient, std::to_string(backupSetId), backupSet}),
              (std::vector<std::string>{"500", "default", "1", "defaultBS"}));

    const std::string at60 = amhx::afilequeries::searchTimeText(60);
    struct Case {
        const char* what;
        int instance;
        int64_t time;
        uint64_t copyPrecedence;
        int status, messageId;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"no readable copy", 7, 60, 0, 46, 0x0D000079, {"client1", "File System", "inst1", at60, "#7", "#5"}},
        {"nothing before the time", 7, 40, 0, 43, 0x0D000078,
         {"client1", "File System", "inst1", amhx::afilequeries::searchTimeText(40)}},
        {"an instance without subclients", 8, 60, 0, 40, 0x0D000078, {"client1", "File System", "", at60}},
        {"no copy of the precedence", 7, 60, 2, 46, 0x0D000079, {"client1", "File System", "inst1", at60, "#7", "#5"}},
    };
    for (const Case& c : cases) {
        GetAfileByTimeArgsHX_t miss;
        miss.dataType = 1;
        miss.time = c.time;
        miss.copyPrecedence = c.copyPrecedence;
        GetAfileByTimeRetHX_t none;
        // Only 501's aged file is older than 100.
        EXPECT_EQ(hx.getLastAfileOfInstance(900, 33, c.instance, &miss, &none, appId, subclient, backupSetId,
                                            backupSet),
                  c.status)
            << c.what;
        ASSERT_NE(none.messageContainer, nullptr) << c.what << ": made for the caller";
        EXPECT_EQ(none.messageContainer->GetMessageID(), c.messageId) << c.what;
        EXPECT_EQ(textsOf(*none.messageContainer), c.arguments) << c.what;
        EXPECT_EQ(hitOf(none), Hit{}) << c.what;
        delete none.messageContainer;
    }

    // A container of the caller's is filled, not replaced; what it held before goes.
    EvMessageContainer own;
    own << "earlier";
    GetAfileByTimeRetHX_t withOwn;
    withOwn.messageContainer = &own;
    GetAfileByTimeArgsHX_t early;
    early.dataType = 1;
    early.time = 40;
    EXPECT_EQ(hx.getLastAfileOfInstance(900, 33, 7, &early, &withOwn, appId, subclient, backupSetId, backupSet), 43);
    EXPECT_EQ(withOwn.messageContainer, &own);
    EXPECT_EQ(own.GetMessageID(), 0x0D000078);
    EXPECT_EQ(textsOf(own), (std::vector<std::string>{"client1", "File System", "inst1",
                                                       amhx::afilequeries::searchTimeText(40)}));

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileLastIndexOfInstance");
    GetAfileByTimeRetHX_t failed;
    EXPECT_EQ(hx.getLastAfileOfInstance(900, 33, 7, &args, &failed, appId, subclient, backupSetId, backupSet), 2011);
    EXPECT_EQ(failed.messageContainer, nullptr);
}

// Newer files that only one condition keeps out: a subclient of another
// client, another type and another instance, an index file, a file whose only
// copy is invalid and one on an aged copy (read only with aged data). A file
// created at the time itself counts.
TEST_F(SearchesByTimeTest, LastArchFileOfAnInstanceIsOfItsOwnSubclientsAndReadableCopies) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
        " (510, 901, 33, 7, 1, 'c'), (511, 900, 34, 7, 1, 't'), (512, 900, 33, 8, 1, 'i')");
    afile({.id = 11, .appId = 510, .fileType = 1, .cTime = 240, .jobId = 11, .backupLevel = 1});
    afile({.id = 12, .appId = 511, .fileType = 1, .cTime = 240, .jobId = 12, .backupLevel = 1});
    afile({.id = 13, .appId = 512, .fileType = 1, .cTime = 240, .jobId = 13, .backupLevel = 1});
    afile({.id = 14, .appId = 500, .fileType = 2, .cTime = 240, .jobId = 14, .backupLevel = 1});
    afile({.id = 15, .appId = 500, .fileType = 1, .cTime = 230, .jobId = 15, .backupLevel = 1});
    afile({.id = 16, .appId = 500, .fileType = 1, .cTime = 220, .jobId = 16, .backupLevel = 1});
    for (int id : {11, 12, 13, 14}) copy(id, 101);
    copy(15, 101);
    sql("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 15");
    copy(16, 101, 0x100);
    const struct {
        int64_t time;
        int32_t includeAgedData;
        uint64_t archFileId, createTime;
    } cases[] = {{250, 0, 2, 200}, {250, 1, 16, 220}, {200, 0, 2, 200}};
    for (const auto& c : cases) {
        GetAfileByTimeArgsHX_t args;
        args.dataType = 1;
        args.time = c.time;
        args.includeAgedData = c.includeAgedData;
        GetAfileByTimeRetHX_t ret;
        int appId = 0, backupSetId = 0;
        std::string subclient, backupSet;
        EXPECT_EQ(hx.getLastAfileOfInstance(900, 33, 7, &args, &ret, appId, subclient, backupSetId, backupSet), 0);
        EXPECT_EQ(hitOf(ret), (Hit{2, 10, c.archFileId, 101, c.createTime, 0})) << c.time << " " << c.includeAgedData;
    }
}

// A cycle's last file is listed as its first copy's row.
TEST_F(SearchesByTimeTest, LastArchFileOfEachCycle) {
    const Row i1{2, 2, 10, 101, 1, 200, 2, 2, 10, 11}, i2{4, 2, 10, 101, 1, 400, 4, 2, 10, 11};
    struct Case {
        const char* what;
        uint64_t timeFrom, timeTo;
        int status;
        std::vector<Row> afiles;
    };
    const Case cases[] = {
        {"two cycles", 0, 1000, 0, {i1, i2}},
        {"the second full after the end", 0, 250, 0, {i1}},
        {"the second full a second after the end", 0, 299, 0, {i1}},
        {"the second full at the end opens a cycle within", 0, 300, 0, {i1, i2}},
        {"a job's second full file starts no cycle", 0, 105, 0, {i1}},
        {"only a full after the end", 250, 260, 1, {}},
        {"nothing from the start", 500, 1000, 1, {}},
    };
    for (const Case& c : cases) {
        LastAfileForEachCycleArgs_t args;
        args.appId = 500;
        args.fileType = 1;
        args.timeFrom = c.timeFrom;
        args.timeTo = c.timeTo;
        args.flags = 0x1;
        LastAfileForEachCycleRet_t ret;
        ret.afiles.resize(3);  // cleared first
        EXPECT_EQ(hx.getLastAfileForEachCycle(&args, &ret), c.status) << c.what;
        EXPECT_EQ(rowsOf(ret.afiles), c.afiles) << c.what;
    }

    // Both copies of I1 come one after the other: the repeat is skipped. A
    // fetch that fails after F1, F1b, I1 (twice) and F2 keeps I1.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 5, 2011);
    LastAfileForEachCycleArgs_t args;
    args.appId = 500;
    args.fileType = 1;
    args.timeTo = 1000;
    args.flags = 0x1;
    LastAfileForEachCycleRet_t ret;
    EXPECT_EQ(hx.getLastAfileForEachCycle(&args, &ret), 2);
    EXPECT_EQ(rowsOf(ret.afiles), std::vector<Row>{i1});
}

TEST_F(SearchesByTimeTest, DiagnosisOfMissesOnCopies) {
    const std::string when = amhx::afilequeries::searchTimeText(500);
    const struct {
        const char* what;
        uint64_t appId, copyPrecedence;
        int includeAged, reason, messageId;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no valid copy at all", 502, 0, 0, 45, 0x0D000073, {"client1", "File System", "defaultBS", "third", when}},
        {"only an aged copy", 501, 0, 0, 47, 0x5000003F, {}},
        {"aged data included", 501, 0, 1, 0, 77, {}},
        {"no copy of the precedence", 500, 3, 0, 46, 0x0D000074,
         {"client1", "File System", "defaultBS", "default", "SP-Main", "Transit", when}},
        {"an aged copy of another precedence", 501, 2, 0, 46, 0x0D000074,
         {"client1", "File System", "defaultBS", "second", "SP-Main", "Secondary", when}},
    };
    for (const auto& c : cases) {
        GetAfileByTimeArgsHX_t args;
        args.appId = c.appId;
        args.dataType = 1;
        args.time = 500;
        args.copyPrecedence = c.copyPrecedence;
        args.includeAgedData = c.includeAged;
        expectDiagnosis(args, c.reason, c.messageId, c.arguments, c.what);
    }
    GetAfileByTimeArgsHX_t byOption;
    byOption.appId = 501;
    byOption.dataType = 1;
    byOption.time = 500;
    byOption.includeAgedData = -1;
    EvMessageContainer container;
    int reason = -1;
    EXPECT_EQ(hx.getArchFileByTimeDiagnose(&byOption, reason, &container), 0);
    EXPECT_EQ(byOption.includeAgedData, 0) << "the deployment's option is written back";
    EXPECT_EQ(reason, 47);
}

// Which archive file the diagnosis weighs: subclient 503 "fourth" holds its
// newest valid file 20 (time 200) in policy 20 "SP-Other", whose copy 2 is
// "Vault", ahead by id of its older file 21 (time 100, policy 10) and a
// replaced index file 22; file 23 at 400 is after every time asked. Subclient
// 502's file 9 gains an invalid copy and a copy of deployment 3's own file 9.
// Backup set 2 holds subclients 504 of client1 and 505 of client2, neither
// with an archive file; its names are those of its first subclient.
TEST_F(SearchesByTimeTest, DiagnosisWeighsTheNewestValidFileOfItsOwnSubclientAtOrBeforeTheTime) {
    sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (20, 'SP-Other', 201);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type) VALUES (201, 20, 1, 'Primary', 1),"
        " (202, 20, 2, 'Vault', 1);"
        "INSERT INTO APP_BackupSetName (id, name) VALUES (2, 'otherBS');"
        "INSERT INTO APP_Client (id, name) VALUES (901, 'client2');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
        " (503, 900, 33, 7, 1, 'fourth'), (504, 900, 33, 7, 2, 'fifth'), (505, 901, 33, 7, 2, 'sixth');"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (20, 'a', 2, 20, 503, 1, 200, 21, 1, 1), (21, 'a', 2, 10, 503, 1, 100, 20, 1, 1),"
        " (22, 'a', 2, 10, 503, 34, 150, 20, 1, 1), (23, 'a', 2, 10, 503, 1, 400, 22, 2, 1),"
        " (9, 'a', 3, 10, 999, 1, 80, 10, 1, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, physicalSize, logicalSize)"
        " VALUES (20, 2, 201, 0, 1, 1, 1), (21, 2, 101, 0, 1, 1, 1), (22, 2, 101, 0, 1, 1, 1),"
        " (23, 2, 102, 0, 1, 1, 1), (9, 2, 102, 0, 0, 1, 1), (9, 3, 101, 0, 1, 1, 1);");
    using amhx::afilequeries::searchTimeText;
    const std::vector<std::string> fourth = {"client1", "File System", "defaultBS", "fourth"};
    auto with = [](std::vector<std::string> names, std::vector<std::string> more) {
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    const struct {
        const char* what;
        uint64_t backupSet, appId;
        int64_t dataType, time;
        uint64_t copyPrecedence;
        int includeReplaced, reason, messageId;
        std::vector<std::string> arguments;
    } cases[] = {
        {"the newest valid file's policy, not the oldest's", 0, 503, 1, 300, 2, 0, 46, 0x0D000074,
         with(fourth, {"SP-Other", "Vault", searchTimeText(300)})},
        {"a file created at the very time", 0, 503, 1, 100, 2, 0, 46, 0x0D000074,
         with(fourth, {"SP-Main", "Secondary", searchTimeText(100)})},
        {"a replaced index file when asked", 0, 503, 2, 300, 0, 1, 0, 77, {}},
        {"no replaced index file unless asked", 0, 503, 2, 300, 0, 0, 42, 0x0D000070, with({"#5"}, fourth)},
        {"an invalid copy and another deployment's", 0, 502, 1, 500, 0, 0, 45, 0x0D000073,
         {"client1", "File System", "defaultBS", "third", searchTimeText(500)}},
        {"a backup set of no archive file", 2, 0, 1, 500, 0, 0, 42, 0x0D000070,
         {"#5", "client1", "File System", "otherBS", ""}},
    };
    for (const auto& c : cases) {
        GetAfileByTimeArgsHX_t args;
        args.backupSetId = c.backupSet;
        args.appId = c.appId;
        args.dataType = c.dataType;
        args.time = c.time;
        args.copyPrecedence = c.copyPrecedence;
        args.includeReplacedIndex = c.includeReplaced;
        expectDiagnosis(args, c.reason, c.messageId, c.arguments, c.what);
    }
}

// A reason that the catalogue's own diagnosis does not give, and reasons
// without a message, from a stand-in.
int gReason = 0;
int reasonBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row(zkfam::ArchFileByTimeDiagnose_columnCount, 0LL);
    row[0] = static_cast<long long>(gReason);
    const char* names[] = {"c", "t", "b", "s", "p", "k"};
    for (size_t i = 0; i < 6; ++i) row[zkfam::ArchFileByTimeDiagnose_col::o_clientName + i] = std::string(names[i]);
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

// A caller's own choice of aged data stands over the deployment's option.
TEST_F(SearchesByTimeTest, AnAskedAgedDataChoiceIsKeptOverTheOption) {
    ZKGlobalParam::set("ShowAgedDataOption", "1");
    GetAfileByTimeArgsHX_t args;
    args.appId = 501;
    args.dataType = 1;
    args.time = 500;
    args.includeAgedData = 0;
    GetAfileByTimeRetHX_t ret;
    EXPECT_EQ(hx.getArchFileByTime(&args, &ret), 100) << "only an aged copy";
    EXPECT_EQ(args.includeAgedData, 0);
    ZKGlobalParam::set("ShowAgedDataOption", "0");
}

// A search of application 500 at time 500, the one each diagnosis case asks about.
GetAfileByTimeArgsHX_t diagnosisArgs(int64_t dataType) {
    GetAfileByTimeArgsHX_t args;
    args.appId = 500;
    args.dataType = dataType;
    args.time = 500;
    return args;
}

// Each reason's message and its arguments: the first names of client, agent,
// backup set and subclient, the policy and copy, the search time.
TEST_F(SearchesByTimeTest, EachDiagnosisReasonHasItsMessageAndArguments) {
    BodyStandIn standIn("archFileByTimeDiagnose", &reasonBody);
    const std::string when = amhx::afilequeries::searchTimeText(500);
    const struct {
        int reason, messageId;
        std::vector<std::string> arguments;
    } cases[] = {
        {40, 0x0D00006E, {"c", "t", "b", "s"}},
        {41, 0x0D00006F, {"c", "t", "b"}},
        {42, 0x0D000070, {"#5", "c", "t", "b", "s"}},
        {43, 0x0D000071, {"c", "t", "b", "s", when}},
        {44, 0x0D000072, {"c", "t", "b", "s", when}},
        {45, 0x0D000073, {"c", "t", "b", "s", when}},
        {46, 0x0D000074, {"c", "t", "b", "s", "p", "k", when}},
        {47, 0x5000003F, {}},
    };
    for (const auto& c : cases) {
        gReason = c.reason;
        GetAfileByTimeArgsHX_t args = diagnosisArgs(1);
        EvMessageContainer container;
        int reason = -1;
        EXPECT_EQ(hx.getArchFileByTimeDiagnose(&args, reason, &container), 0) << c.reason;
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(container.GetMessageID(), c.messageId) << c.reason;
        EXPECT_EQ(textsOf(container), c.arguments) << c.reason;
    }
}

// The data type of a miss goes into its message as the id of the type's text.
TEST_F(SearchesByTimeTest, DiagnosisNamesTheDataTypeByItsText) {
    BodyStandIn standIn("archFileByTimeDiagnose", &reasonBody);
    gReason = 42;
    const struct {
        int64_t dataType;
        uint32_t textId;
    } cases[] = {{1, 0x50000001}, {2, 0x50000002}, {34, 0x50000002}, {3, 0x50000003}, {4, 0x50000004},
                 {6, 0x5000005F}, {7, 0x50000060}, {8, 0x50000061}, {9, 0x50000062}};
    for (const auto& c : cases) {
        GetAfileByTimeArgsHX_t args = diagnosisArgs(c.dataType);
        EvMessageContainer container;
        int reason = -1;
        EXPECT_EQ(hx.getArchFileByTimeDiagnose(&args, reason, &container), 0) << c.dataType;
        EXPECT_EQ(container.GetMessageID(), 0x0D000070) << c.dataType;
        ASSERT_FALSE(container.arguments().empty()) << c.dataType;
        const auto& first = container.arguments().front();
        EXPECT_EQ(first.kind, 5) << c.dataType;
        uint32_t textId = 0;
        for (size_t i = 0; i < first.bytes.size() && i < 4; ++i)
            textId |= static_cast<uint32_t>(static_cast<uint8_t>(first.bytes[i])) << (8 * i);
        EXPECT_EQ(textId, c.textId) << c.dataType;
    }
}

TEST_F(SearchesByTimeTest, DiagnosisReasonWithoutArgumentsOrMessage) {
    BodyStandIn standIn("archFileByTimeDiagnose", &reasonBody);
    const struct {
        int reason, messageId;
        std::vector<std::string> arguments;
    } cases[] = {
        {56, 0x50000048, {}},
        {50, 77, {"earlier"}},
        {0, 77, {"earlier"}},
    };
    for (const auto& c : cases) {
        gReason = c.reason;
        GetAfileByTimeArgsHX_t args = diagnosisArgs(1);
        EvMessageContainer container;
        container.SetMessageID(77, true);
        container << "earlier";
        int reason = -1;
        EXPECT_EQ(hx.getArchFileByTimeDiagnose(&args, reason, &container), 0) << c.reason;
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(container.GetMessageID(), c.messageId) << c.reason;
        EXPECT_EQ(textsOf(container), c.arguments) << c.reason;
    }
}

}  // namespace
