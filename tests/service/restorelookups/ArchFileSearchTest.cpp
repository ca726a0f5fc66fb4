// The archive file searches by time, cycle and name, posted through the
// dispatcher and read back from the network stand-in; the in-process forms and
// the diagnosis of a miss beside them.
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Db/Proc/archGetOldestAfileAppIdList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/seams/Seams.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/restorelookups/AfileSearchMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// The Words structs lay out a request as consecutive 64-bit words, and the service reads them by
// position. Each test states the meaning of the words by the order in which it fills them, and
// that order differs between request codes.
struct Words3 {
    uint64_t w1, w2, w3;
};
struct Words4 {
    uint64_t w1, w2, w3, w4;
};
struct Words6 {
    uint64_t w1, w2, w3, w4, w5, w6;
};
struct Words7 {
    uint64_t w1, w2, w3, w4, w5, w6, w7;
};
// The request of the search by name: five words, then a pointer to the name. The name is only
// borrowed for the length of the post, and it may be null.
struct ByNameRequest {
    uint64_t appId, number, fileType, beforeDate, jobId;
    const char* name;
};

// 2^32 + 500: cut to 32 bits this is subclient 500, which has files. A search that shortened the
// id would find something, so a miss shows that the id was refused.
constexpr uint64_t kTooWide = (1ull << 32) + 500;
// With this bit the searches pass over files marked invalid, such as data file 10; without it they
// count.
constexpr uint64_t kValidOnly = 0x1;
// Turns the cycle search from the last file of the cycle to its first, the full.
constexpr uint64_t kFirstOfCycle = 0x40;

// Subclient 500 (client1, type "File System", backup set "defaultBS") of
// policy 10 "SP-Main" (copies 101 "Primary" and 102 "Secondary"); subclient
// 501 of the same backup set has no archive files. Archive files of 500, by
// creation time: job 1 full (data 1, index 2), job 2 incremental (3 data, on
// both copies; 4 index), job 3 full (5 data, 6 index), job 4 incremental (7
// data, 8 block-level index), job 5's replaced index 9, the invalid data file
// 10 and the invalid type-4 file 11. Jobs 1 to 3 ran around their files' times.
class ArchFileSearchTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Index files follow their data file by one second, so a time limit can fall between jobs.
        // File 3 has other sizes on copy 102 (32 and 33) than on copy 101 (30 and 31), so a reply
        // shows which copy it was read from. The name of file 7 holds an apostrophe for the search
        // by name.
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP-Main', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'),"
            " (102, 10, 2, 'Secondary');"
            "INSERT INTO APP_Client (id, name) VALUES (900, 'client1');"
            "INSERT INTO APP_uAGType (type, name) VALUES (33, 'File System');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBS');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, backupSet, subclientName, dataArchGrpID) VALUES"
            " (500, 900, 33, 1, 'default', 10), (501, 900, 33, 1, 'empty', 10);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, objName1, appId, fileType, cTime, jobId,"
            " backupLevel, isValid) VALUES"
            " (1, 'f1', 2, 10, 'o1', 500, 1, 1000, 1, 1, 1), (2, 'f2', 2, 10, '', 500, 2, 1001, 1, 1, 1),"
            " (3, 'f3', 2, 10, 'o3', 500, 1, 2000, 2, 2, 1), (4, 'f4', 2, 10, '', 500, 2, 2001, 2, 2, 1),"
            " (5, 'f5', 2, 10, '', 500, 1, 3000, 3, 1, 1), (6, 'f6', 2, 10, '', 500, 2, 3001, 3, 1, 1),"
            " (7, 'it''s', 2, 10, '', 500, 1, 4000, 4, 2, 1), (8, 'f8', 2, 10, '', 500, 6, 4001, 4, 2, 1),"
            " (9, 'f9', 2, 10, '', 500, 34, 4500, 5, 2, 1), (10, 'f10', 2, 10, '', 500, 1, 5000, 6, 2, 0),"
            " (11, 'f11', 2, 10, '', 500, 4, 600, 7, 1, 0);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) VALUES"
            " (1, 2, 101, 1, 10, 11), (2, 2, 101, 1, 0, 0), (3, 2, 101, 1, 30, 31), (3, 2, 102, 1, 32, 33),"
            " (4, 2, 101, 1, 0, 0), (5, 2, 101, 1, 50, 51), (6, 2, 101, 1, 0, 0), (7, 2, 101, 1, 70, 71),"
            " (8, 2, 101, 1, 0, 0), (9, 2, 101, 1, 0, 0), (10, 2, 101, 1, 0, 0), (11, 2, 101, 1, 0, 0);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, appId, status, servStartDate, servEndDate) VALUES"
            " (1, 2, 500, 1, 900, 1100), (2, 2, 500, 2, 1900, 2100), (3, 2, 500, 3, 2900, 3100);");
    }

    // Data file 12 of subclient 500 (3200) has only an aged copy: the server's
    // option leaves it out.
    void addAgedFile() {
        // The file and its copy are both valid, and only the copy flag 0x100 marks it as aged. At
        // 3200 it is newer than file 5 (3000), so a search up to 3500 that wrongly counted it
        // would answer 12. It is kept out of SetUp because other tests use the id 12 for rows of
        // their own.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, objName1, appId, fileType, cTime, jobId,"
            " backupLevel, isValid) VALUES (12, 'f12', 2, 10, '', 500, 1, 3200, 8, 2, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, physicalSize, logicalSize)"
            " VALUES (12, 2, 101, 0x100, 1, 120, 121)");
    }

    // For replies that hold plain values only. Earlier replies are dropped first, because
    // onlyReply expects a single one under the given code.
    template <class Resp>
    Resp postFor(uint64_t code, uint64_t replyCode, auto request) {
        net.clearReplies();
        post(code, request);
        return onlyReply<Resp>(replyCode);
    }

    // Posts a request whose reply points to entries, and copies them out while
    // they live; each (when given) reads an entry's texts then.
    template <class Resp, class Entry>
    Resp postForList(uint64_t code, auto request, std::vector<Entry>& entries,
                     std::type_identity_t<std::function<void(const Entry&)>> each = nullptr) {
        // Emptied here, so that a caller may pass the same vector to several posts.
        entries.clear();
        Resp copy{};
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
            // Copies the counts and the status, but of the entry list only the pointer. The
            // entries are therefore copied one by one below, while the sink runs, and the pointer
            // in the returned reply is not to be followed.
            std::memcpy(static_cast<void*>(&copy), data, sizeof(Resp));
            for (uint32_t i = 0; i < copy.count; ++i) {
                entries.push_back(copy.entries[i]);
                // Texts inside an entry live no longer than the entry list, so they have to be
                // read here. The parameter's type takes no part in template deduction, which lets
                // callers pass a plain lambda while Entry is taken from the vector.
                if (each) each(copy.entries[i]);
            }
        });
        net.clearReplies();
        post(code, request);
        // The sink refers to locals of this call, so it must be gone before they are.
        net.setSink(nullptr);
        // The reply is recorded beside the sink, which ignores its code; callers that care about
        // the code read it from net.replies() afterwards.
        EXPECT_EQ(net.replies().size(), 1u);
        return copy;
    }

    // A column of archive file `afile` read from copy `copyId`, as seeded.
    uint64_t seeded(const char* column, uint64_t afile, uint64_t copyId = 101) {
        // Expected values are read back from the catalogue, so the case tables need to name only a
        // file and a copy. The join uses quadrelId as well as the id, because some tests add rows
        // with the same file id for another deployment. Columns are given with their prefix, F for
        // the file and C for the copy.
        return static_cast<uint64_t>(number(std::string("SELECT ") + column +
                                            " FROM archFile F JOIN archFileCopy C ON C.archFileId = F.id AND "
                                            "C.quadrelId = F.quadrelId WHERE F.id = " +
                                            std::to_string(afile) + " AND C.archCopyId = " + std::to_string(copyId)));
    }
    // Reads through copy 101, so it serves only files that have a row on that copy.
    ArchiveFileIdMsg_t idOf(uint64_t afile) {
        return {seeded("F.quadrelId", afile), seeded("F.archGroupId", afile), afile};
    }

    // The search reply naming archive file `afile` on copy `copyId`; for
    // afile 0, a miss with the given status and every other field 0.
    ZKA_GetAfileIdByTimeDSResp_t replyNaming(uint64_t afile, uint64_t copyId, int64_t missStatus = 1) {
        ZKA_GetAfileIdByTimeDSResp_t r;
        if (afile == 0) {
            r.status = missStatus;
            return r;
        }
        // Time and sizes are those of the copy asked for: file 3 on copy 102 gives logical size 33
        // and physical size 32.
        r.afile = idOf(afile);
        r.archCopyId = copyId;
        r.cTime = seeded("F.cTime", afile, copyId);
        r.logicalSize = static_cast<int64_t>(seeded("C.logicalSize", afile, copyId));
        r.physicalSize = static_cast<int64_t>(seeded("C.physicalSize", afile, copyId));
        return r;
    }
    // Turns a reply into a list, so that one comparison covers all its fields and a failure prints
    // both sides. Expected and actual replies both pass through here.
    static std::vector<int64_t> fieldsOf(const ZKA_GetAfileIdByTimeDSResp_t& r) {
        return {static_cast<int64_t>(r.afile.quadrelId), static_cast<int64_t>(r.afile.archGroupId),
                static_cast<int64_t>(r.afile.archFileId), static_cast<int64_t>(r.archCopyId),
                static_cast<int64_t>(r.cTime), r.logicalSize, r.physicalSize, r.status};
    }

    // The in-process result naming archive file `afile` on copy `copyId`.
    std::vector<uint64_t> resultNaming(uint64_t afile, uint64_t copyId) {
        // One zero for each of the six fields that the matching fieldsOf lists.
        if (afile == 0) return std::vector<uint64_t>(6, 0);
        const ArchiveFileIdMsg_t id = idOf(afile);
        return {id.quadrelId, id.archGroupId, afile, copyId, seeded("F.cTime", afile, copyId),
                seeded("F.fileType", afile, copyId)};
    }
    // The order has to stay that of resultNaming, since the two lists are compared position by
    // position.
    static std::vector<uint64_t> fieldsOf(const GetAfileByTimeRetHX_t& r) {
        return {r.afile.quadrelId, r.afile.archGroupId, r.afile.archFileId, r.archCopyId, r.createTime, r.dataType};
    }

    static std::vector<uint64_t> fieldsOf(const ArchiveFileIdMsg_t& e) {
        return {e.quadrelId, e.archGroupId, e.archFileId};
    }

    // The entry of the last-of-each-cycle reply naming `afile` on copy `copyId`.
    std::vector<uint64_t> cycleEntryNaming(uint64_t afile, uint64_t copyId = 101) {
        // Builds the ten values in the order in which fieldsOf reads a LastAfileOfCycleMsg_t; a
        // column added to one has to be added to the other at the same place.
        const ArchiveFileIdMsg_t id = idOf(afile);
        std::vector<uint64_t> out = {id.quadrelId, id.archGroupId, afile};
        for (const char* column : {"F.fileType", "F.cTime", "F.backupLevel", "F.jobId", "C.archCopyId",
                                   "C.physicalSize", "C.logicalSize"})
            out.push_back(seeded(column, afile, copyId));
        return out;
    }
    static std::vector<uint64_t> fieldsOf(const LastAfileOfCycleMsg_t& e) {
        return {e.quadrelId,   e.archGroupId, e.archFileId, e.dataType,     e.cTime,
                e.backupLevel, e.jobId,       e.archCopyId, e.physicalSize, e.logicalSize};
    }
};

// The time limit includes its own second: 3000 finds file 5, made at 3000, and 2999 goes back to
// file 3. The precedence narrows the files as well as the copies: for copy 2 and time 3500 the
// newer file 5 is passed over, because only file 3 has a row on copy 102.
TEST_F(ArchFileSearchTest, DataServerSearchTakesTheNewestQualifyingFileBeforeTheTime) {
    struct Case {
        const char* what;
        uint64_t appId, type;
        int64_t before, copy;
        uint64_t flags;
        uint64_t afile, copyId;  // afile 0: a miss
    };
    // Flag 0x8 makes the request decide about aged data instead of the server's option, and 0x10
    // is then the answer: 0x18 finds the aged file 12, while 0x8 alone falls back to file 5. For
    // index files, 0x100 lets block-level file 8 in and 0x20 the replaced file 9. Type 34 runs as
    // type 2 unless 0x80 is set; then nothing matches at 4400, as file 9 was made at 4500.
    const Case cases[] = {
        {"newest data file", 500, 1, 3500, 0, kValidOnly, 5, 101},
        {"a file made at the time itself", 500, 1, 3000, 0, kValidOnly, 5, 101},
        {"a second earlier: the file before, from the lower of its two copies", 500, 1, 2999, 0, kValidOnly, 3, 101},
        {"the copy of precedence 2", 500, 1, 3500, 2, kValidOnly, 3, 102},
        {"nothing before the time", 500, 1, 999, 0, kValidOnly, 0, 0},
        {"index skips block-level rows", 500, 2, 4600, 0, 0, 6, 101},
        {"index accepting block-level rows", 500, 2, 4600, 0, 0x100, 8, 101},
        {"the selection flag accepts no block-level rows", 500, 2, 4600, 0, kValidOnly, 6, 101},
        {"index with replaced index files", 500, 2, 4600, 0, 0x20, 9, 101},
        {"type 34 runs as type 2 with replaced files", 500, 34, 4400, 0, 0, 6, 101},
        {"type 34 unchanged", 500, 34, 4400, 0, 0x80, 0, 0},
        {"the selection flag leaves type 34 running as type 2", 500, 34, 4400, 0, kValidOnly, 6, 101},
        {"type 6 runs as type 2 and keeps its own rows", 500, 6, 4600, 0, 0, 8, 101},
        {"invalid files only without the selection flag", 500, 1, 5500, 0, 0, 10, 101},
        {"an aged copy when the flags include aged data", 500, 1, 3500, 0, kValidOnly | 0x18, 12, 101},
        {"no aged copy when the flags leave aged data out", 500, 1, 3500, 0, kValidOnly | 0x8, 5, 101},
        {"an id too wide for its column", kTooWide, 1, 3500, 0, 0, 0, 0},
    };
    // Added before the whole table, so the rows without aged flags also show that file 12 is left
    // out by default.
    addAgedFile();
    for (const Case& c : cases) {
        // The words are subclient, an unused 0, file type, time limit, copy precedence and flags.
        Words6 request{c.appId, 0, c.type, static_cast<uint64_t>(c.before), static_cast<uint64_t>(c.copy), c.flags};
        auto reply = postFor<ZKA_GetAfileIdByTimeDSResp_t>(0x0D0000BE, 0x0D0000BF, request);
        EXPECT_EQ(fieldsOf(reply), fieldsOf(replyNaming(c.afile, c.copyId))) << c.what;
    }
    // Finds file 3 on copy 102 when nothing fails. It is posted twice below: once with a fault,
    // which must leave no part of that answer in the reply, and once to show that the fault was
    // spent.
    Words6 first{500, 0, 1, 3500, 2, 1};

    EXPECT_TRUE(capture.contains("No qualified archive file found for appId [500], filetype [1], beforetime [999]"));
    // A miss for type 5 answers status 1 like any other but writes no line to the log.
    Words6 quiet{500, 0, 5, 3500, 0, 0};
    EXPECT_EQ(postFor<ZKA_GetAfileIdByTimeDSResp_t>(0x0D0000BE, 0x0D0000BF, quiet).status, 1);
    EXPECT_FALSE(capture.contains("filetype [5]"));

    // The database error 2011 is not passed on to the peer; the reply has status 2 and its other
    // fields are 0.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByTime");
    auto failed = postFor<ZKA_GetAfileIdByTimeDSResp_t>(0x0D0000BE, 0x0D0000BF, first);
    EXPECT_EQ(fieldsOf(failed), fieldsOf(replyNaming(0, 0, 2)));

    diagnostics("1");
    EXPECT_EQ(postFor<ZKA_GetAfileIdByTimeDSResp_t>(0x0D0000BE, 0x0D0000BF, first).status, 0);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Found archFileId [3] quadrelId [2] archCopyId [102] for appId [500] filetype [1] "
                                 "beforetime [3500] copyPrecedence [2]"));
}

// A cycle runs from a full to the file before the next full. For data files that gives 1 and 3,
// then 5 and 7. From time 1500 the next full is file 5 at 3000, so the last file before it is 3;
// from 2500 nothing lies before that full, and the search goes back to file 3 as well.
TEST_F(ArchFileSearchTest, CycleSearchFindsTheFirstOrLastFileOfTheCycle) {
    struct Case {
        const char* what;
        uint64_t appId, type, time, flags;
        // A miss in the search for the first file answers 1, while the search for the last file
        // answers with the reason its diagnosis found, here 42.
        int64_t status;
        uint64_t afile, copyId;
    };
    const Case cases[] = {
        {"first of cycle: the full before the incremental", 500, 1, 4200, kFirstOfCycle, 0, 5, 101},
        {"first of cycle: the first full", 500, 1, 2500, kFirstOfCycle, 0, 1, 101},
        {"first of cycle: no full before the time", 500, 1, 999, kFirstOfCycle, 1, 0, 0},
        {"first of cycle: a full made at the time itself", 500, 1, 3000, kFirstOfCycle, 0, 5, 101},
        {"last of cycle: the last file before the next full, once", 500, 1, 1500, 0, 0, 3, 101},
        {"last of cycle: from a full made at the time itself", 500, 1, 1000, 0, 0, 1, 101},
        {"last of cycle: back to a full made at the time itself", 500, 1, 3000, 0, 0, 5, 101},
        {"last of cycle: a full right after the time", 500, 1, 2500, 0, 0, 3, 101},
        {"last of cycle: nothing after the time", 500, 1, 4100, 0, 0, 7, 101},
        {"last of cycle: index files without the replaced ones", 500, 2, 4200, 0, 0, 6, 101},
        {"last of cycle: the diagnosis' reason for a miss", 500, 3, 5000, 0, 42, 0, 0},
    };
    for (const Case& c : cases) {
        // The fifth word is the copy precedence, and 0 accepts any copy.
        Words6 request{c.appId, 0, c.type, c.time, 0, c.flags};
        auto reply = postFor<ZKA_GetAfileIdByTimeCycleResp_t>(0x0D000078, 0x0D000079, request);
        EXPECT_EQ(fieldsOf(reply), fieldsOf(replyNaming(c.afile, c.copyId, c.status))) << c.what;
    }
    // The full stop directly after "found" makes this a different line from the one checked next,
    // which goes on with the inputs.
    EXPECT_TRUE(capture.contains("No qualified archive file was found."));
    EXPECT_TRUE(capture.contains("No qualified archive file was found for input backupSetId [0] appId [500] dataType "
                                 "[3] time [5000]"));

    // A failed read names no file.
    for (uint64_t flags : {uint64_t{0}, kFirstOfCycle}) {
        // Armed inside the loop, because one injected fault is used up by one call.
        zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByTime");
        // Without the fault this request has an answer, file 3 when the flags are 0, so the zeros
        // in the reply come from the failed read.
        Words6 broken{500, 0, 1, 1500, 0, flags};
        auto failed = postFor<ZKA_GetAfileIdByTimeCycleResp_t>(0x0D000078, 0x0D000079, broken);
        EXPECT_EQ(fieldsOf(failed), fieldsOf(replyNaming(0, 0, 2))) << flags;
    }

    diagnostics("1");
    // Index files up to 4200: block-level file 8 at 4001 is not taken, which leaves file 6 at
    // 3001.
    Words6 logged{500, 0, 2, 4200, 1, 0};
    EXPECT_EQ(postFor<ZKA_GetAfileIdByTimeCycleResp_t>(0x0D000078, 0x0D000079, logged).status, 0);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Found archFileId [6] quadrelId [2] archCopyId [101] for input backupSetId [0] appId "
                                 "[500] dataType [2] time [4200] copyPrecedcence [1] includeAgedData [0] "
                                 "includeReplacedIndex [0]"));
}

// The direct call returns the status and fills the caller's record instead of sending a reply. It
// also writes to its arguments, so a caller that reuses them gets the values the search settled
// on, not those it set.
TEST_F(ArchFileSearchTest, InProcessCycleSearchFillsTheResultAndExplainsAMiss) {
    GetAfileByTimeArgsHX_t args;
    args.appId = 500;
    args.dataType = 1;
    args.time = 1500;
    GetAfileByTimeRetHX_t ret;
    EXPECT_EQ(hx.getArchFileByTimeCycle(&args, &ret), 0);
    EXPECT_EQ(args.includeAgedData, 0) << "the option's value is written back";
    EXPECT_EQ(fieldsOf(ret), resultNaming(3, 101));
    // Nothing may reach the network from a direct call.
    EXPECT_TRUE(net.replies().empty());

    EvMessageContainer messages;
    GetAfileByTimeArgsHX_t miss;
    miss.appId = 501;
    miss.dataType = 34;
    miss.time = 1500;
    GetAfileByTimeRetHX_t none;
    // The container is only borrowed and has to outlive the call. On a miss the diagnosis puts its
    // message there, while the result fields stay 0.
    none.messageContainer = &messages;
    // Subclient 501 has no archive files, so the reason is 42, the same that the diagnosis test
    // expects for a subclient without a file of the type.
    EXPECT_EQ(hx.getArchFileByTimeCycle(&miss, &none), 42);
    EXPECT_EQ(miss.dataType, 2) << "the searched type before the diagnosis";
    EXPECT_EQ(fieldsOf(none), resultNaming(0, 0));
    EXPECT_EQ(messages.GetMessageID(), 0x0D000070);
    EXPECT_EQ(hx.getArchFileByTimeCycle(&args, nullptr), 0) << "no result record to fill";
}

// Entries come oldest cycle first, and the lists are compared in that order.
TEST_F(ArchFileSearchTest, LastFileOfEachCycle) {
    struct Case {
        const char* what;
        int64_t timeFrom, timeTo;
        uint64_t flags;
        int64_t status;
        std::vector<uint64_t> afiles;  // each from copy 101, the lower of file 3's two
    };
    // With timeTo 3999 the last file of the second cycle, 7 at 4000, lies outside, and the cycle
    // is left out instead of being answered by its full, file 5. In the same way timeFrom 2001
    // drops the first cycle, whose last file was made at 2000. Without the selection flag the
    // invalid file 10 at 5000 ends the second cycle in place of file 7.
    const Case cases[] = {
        {"every cycle's last file", 0, 10000, kValidOnly, 0, {3, 7}},
        {"from a file made at timeFrom itself", 2000, 10000, kValidOnly, 0, {3, 7}},
        {"from a second after it", 2001, 10000, kValidOnly, 0, {7}},
        {"a last file made at timeTo itself", 0, 4000, kValidOnly, 0, {3, 7}},
        {"a last file made a second after timeTo", 0, 3999, kValidOnly, 0, {3}},
        {"a full after timeTo ends the search", 0, 2500, kValidOnly, 0, {3}},
        {"only a full after timeTo", 0, 500, kValidOnly, 1, {}},
        {"invalid files count without the selection flag", 0, 10000, 0, 0, {3, 10}},
    };
    for (const Case& c : cases) {
        // Here the words are subclient, file type, start, end, copy precedence and flags, without
        // the 0 after the subclient that the other cycle search has.
        Words6 request{500, 1, static_cast<uint64_t>(c.timeFrom), static_cast<uint64_t>(c.timeTo), 0, c.flags};
        std::vector<LastAfileOfCycleMsg_t> entries;
        auto reply = postForList<ZKA_GetLastAfileForEachCycleResp_t>(0x0D0000E0, request, entries);
        EXPECT_EQ(reply.status, c.status) << c.what;
        std::vector<std::vector<uint64_t>> got, want;
        for (const auto& e : entries) got.push_back(fieldsOf(e));
        for (uint64_t afile : c.afiles) want.push_back(cycleEntryNaming(afile));
        EXPECT_EQ(got, want) << c.what;
    }

    Words6 request{500, 1, 0, 10000, 0, kValidOnly};
    std::vector<LastAfileOfCycleMsg_t> entries;
    // The same request finds two files in the table above, so status 2 can only come from the
    // fault.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByTime");
    auto failed = postForList<ZKA_GetLastAfileForEachCycleResp_t>(0x0D0000E0, request, entries);
    EXPECT_EQ(failed.status, 2);

    // With the diagnostic switch on, the search's own inputs are explained
    // after the reply, from no particular time.
    diagnostics("1");
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "10");
    // The added bits come back in the log line: 0x10 as includeAgedData [1] and 0x20 as
    // includeReplacedIndex [1]. Bit 0x40 is not set, hence firstAfileOfCycle [0].
    Words6 explained{500, 1, 0, 10000, 2, kValidOnly | 0x10 | 0x20};
    EXPECT_EQ(postForList<ZKA_GetLastAfileForEachCycleResp_t>(0x0D0000E0, explained, entries).status, 0);
    EXPECT_TRUE(capture.contains("Input: backupSetId [0], appId [500], time [0], dataType [1], copy [2], "
                                 "includeAgedData [1], includeReplacedIndex [1], firstAfileOfCycle [0]"));
    // Both settings are taken back, so that they do not reach past this test.
    zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
    diagnostics("0");
}

// Both limits include their own second, and 0 leaves a side open. File 3 is listed once although
// it has two copies, and with precedence 2 it is the only file left. A list without entries
// answers status 1.
TEST_F(ArchFileSearchTest, ArchiveFileListBetweenTwoDates) {
    struct Case {
        const char* what;
        uint64_t code;
        Words7 request;  // the first word only in the 110 form
        int64_t status;
        std::vector<uint64_t> afiles;
    };
    // The subclient form takes subclient, type, before, after, copy precedence and flags. The
    // backup set form starts with the set and a 0, which moves the rest up by one word; its set 1
    // holds subclients 500 and 501, and after 2500 that leaves files 7 and 5.
    const Case cases[] = {
        {"newest first, each file once", 0x0D000101, {500, 1, 0, 1500, 0, kValidOnly, 0}, 0, {7, 5, 3}},
        {"invalid files too", 0x0D000101, {500, 1, 0, 1500, 0, 0, 0}, 0, {10, 7, 5, 3}},
        {"before a date", 0x0D000101, {500, 1, 3500, 0, 0, kValidOnly, 0}, 0, {5, 3, 1}},
        {"aged copies when the flags include them", 0x0D000101, {500, 1, 3500, 0, 0, kValidOnly | 0x18, 0}, 0,
         {12, 5, 3, 1}},
        {"before a file's own time", 0x0D000101, {500, 1, 3000, 0, 0, kValidOnly, 0}, 0, {5, 3, 1}},
        {"after a file's own time", 0x0D000101, {500, 1, 0, 2000, 0, kValidOnly, 0}, 0, {7, 5, 3}},
        {"a second after it", 0x0D000101, {500, 1, 0, 2001, 0, kValidOnly, 0}, 0, {7, 5}},
        {"copy precedence 2", 0x0D000101, {500, 1, 0, 0, 2, kValidOnly, 0}, 0, {3}},
        {"nothing after the date", 0x0D000101, {500, 1, 0, 99999, 0, kValidOnly, 0}, 1, {}},
        {"110: the subclients of a backup set", 0x0D0001A6, {1, 0, 1, 0, 2500, 0, kValidOnly}, 0, {7, 5}},
    };
    addAgedFile();
    for (const Case& c : cases) {
        std::vector<ArchiveFileIdMsg_t> entries;
        ZKA_GetAfileListResp_t reply;
        if (c.code == 0x0D000101) {
            // Six words are posted for this form, so the seventh of the table row is dropped.
            Words6 request{c.request.w1, c.request.w2, c.request.w3, c.request.w4, c.request.w5, c.request.w6};
            reply = postForList<ZKA_GetAfileListResp_t>(c.code, request, entries);
        } else {
            reply = postForList<ZKA_GetAfileListResp_t>(c.code, c.request, entries);
        }
        EXPECT_EQ(reply.status, c.status) << c.what;
        // The order counts in this comparison: newest first, unlike the list by name, which runs
        // oldest first.
        std::vector<std::vector<uint64_t>> got, want;
        for (const auto& e : entries) got.push_back(fieldsOf(e));
        for (uint64_t afile : c.afiles) want.push_back(fieldsOf(idOf(afile)));
        EXPECT_EQ(got, want) << c.what;
        // Both request codes are answered under the same reply code.
        EXPECT_EQ(net.replies()[0].code, 0x0D000102u) << c.what;
    }
    std::vector<ArchiveFileIdMsg_t> entries;
    Words6 request{500, 1, 0, 0, 0, kValidOnly};
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByTime");
    auto failed = postForList<ZKA_GetAfileListResp_t>(0x0D000101, request, entries);
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(entries.empty());

    // With the diagnostic switch on, the files found are named in the log.
    diagnostics("1");
    // Between 1500 and 3500 lie files 3 and 5, and precedence 2 leaves only file 3, which is why
    // the log has to name copy 102.
    Words6 logged{500, 1, 3500, 1500, 2, kValidOnly};
    EXPECT_EQ(postForList<ZKA_GetAfileListResp_t>(0x0D000101, logged, entries).status, 0);
    EXPECT_TRUE(capture.contains("Found [1] archive files for appId [500] filetype [1] beforeDate [3500] afterDate "
                                 "[1500] copyPrecedence [2] includeAgedData[0]."));
    EXPECT_TRUE(capture.contains("archFileId [3] quadrelid [2] archGroupId [10] archCopyId [102] jobId [2] "
                                 "createTime [2000]."));
    diagnostics("0");
}

// Neither validity nor type matters here: the oldest file of subclient 500 is the invalid type-4
// file 11, made at 600, and not data file 1 at 1000. A subclient without files is no failure and
// answers time 0 with status 0.
TEST_F(ArchFileSearchTest, OldestArchiveFiles) {
    const struct {
        uint64_t appId;
        int64_t cTime;
    } cases[] = {{500, 600}, {501, 0}, {kTooWide, 0}};
    for (const auto& c : cases) {
        Words3 request{c.appId, 0, 0};
        auto reply = postFor<ZKA_GetOldestAfileResp_t>(0x0D000031, 0x0D000032, request);
        EXPECT_EQ(reply.cTime, c.cTime) << c.appId;
        EXPECT_EQ(reply.status, 0) << c.appId;
    }
    // A failed fetch answers -1 in this request, where the other searches of this test class
    // answer 2.
    injectFetchFault();
    Words3 request{500, 0, 0};
    EXPECT_EQ(postFor<ZKA_GetOldestAfileResp_t>(0x0D000031, 0x0D000032, request).status, -1);
    // A reply that cannot be sent is logged, after a found file or a miss alike.
    net.setFailSends(true);
    for (const auto& [appId, line] : {std::pair{500, "Error sending response in AMHX::getOldestArchFile() - error ["},
                                      std::pair{501, "Error sending response - error ["}}) {
        capture.clear();
        Words3 unsent{static_cast<uint64_t>(appId), 0, 0};
        post(0x0D000031, unsent);
        EXPECT_EQ(capture.lines().size(), 1u) << appId;
        EXPECT_TRUE(capture.contains(line)) << appId;
    }
    net.setFailSends(false);

    // Subclient 499's only archive file, invalid and of deployment 3, counts too.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, backupSet) VALUES (499, 900, 33, 1);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (12, 'f12', 3, 10, 499, 1, 800, 9, 1, 0)");
    std::vector<OldestAfileAppIdMsg_t> entries;
    std::vector<std::string> texts;
    // The list takes no input from its request, so zeros are enough.
    Words3 unread{};
    auto every = postForList<ZKA_GetOldestAfileAppIdListResp_t>(
        0x0D000182, unread, entries, [&](const OldestAfileAppIdMsg_t& entry) { texts.push_back(entry.text); });
    EXPECT_EQ(net.replies()[0].code, 0x0D000183u);
    EXPECT_EQ(every.status, 0);
    ASSERT_EQ(entries.size(), 2u) << "subclient 501 has no archive file";
    // The list is ordered by subclient and not by age: 499 with time 800 comes before 500 with
    // time 600.
    EXPECT_EQ(std::vector<uint64_t>({entries[0].appId, entries[1].appId}), std::vector<uint64_t>({499, 500}));
    EXPECT_EQ(std::vector<int64_t>({entries[0].cTime, entries[1].cTime}), std::vector<int64_t>({800, 600}));
    EXPECT_EQ(texts, std::vector<std::string>({"", ""}));
    // The catalogue's list of one subclient, of one without an archive file.
    for (const auto& [appId, listed] : {std::pair{500, "500:600"}, std::pair{501, ""}}) {
        // Calls the catalogue procedure directly, since the posted request always lists all
        // subclients and gives no way to name one.
        ArchGetOldestAfileAppIdList one(nullptr);
        one.setValues(appId);
        std::string rows;
        // Carries the position from one getNextRow call to the next, so it has to start at 0 and
        // be left alone between calls.
        int state = 0;
        // Rows are joined without a separator, so a second row would spoil the expected text.
        // Subclient 501 has no file and yields no row at all, instead of one with time 0.
        while (getNextRow(one, &state, -1, 0) == 0)
            rows += std::to_string(one.getDataPtr()->appId) + ":" + std::to_string(one.getDataPtr()->cTime);
        EXPECT_EQ(rows, listed) << appId;
    }

    net.clearReplies();
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGetOldestAfileAppIdList");
    post(0x0D000182, unread);
    EXPECT_EQ(onlyReply<ZKA_GetOldestAfileAppIdListResp_t>(0x0D000183).status, 2);
    // With no archive file left the list is empty and answers 1, which keeps it apart from the
    // failed call just above, which answers 2.
    sql("DELETE FROM archFileCopy; DELETE FROM archFile;");
    net.clearReplies();
    post(0x0D000182, unread);
    EXPECT_EQ(onlyReply<ZKA_GetOldestAfileAppIdListResp_t>(0x0D000183).status, 1);
}

TEST_F(ArchFileSearchTest, ArchiveFilesOfOneName) {
    // A later f3 of job 8, an f3 of another type in job 2, f0 of job 0, an f3
    // of subclient 501 in job 2, the latest f3, of job 2^31 + 5 (as its
    // column holds it), and a second f3 of job 2, made after its first.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, objName1, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (16, 'f3', 2, 10, '', 500, 1, 2200, 8, 2, 1), (17, 'f3', 2, 10, '', 500, 2, 2002, 2, 2, 1),"
        " (18, 'f0', 2, 10, '', 500, 1, 100, 0, 2, 1), (19, 'f3', 2, 10, '', 501, 1, 2100, 2, 2, 1),"
        " (20, 'f3', 2, 10, '', 500, 1, 2600, -2147483643, 2, 1), (21, 'f3', 2, 10, '', 500, 1, 2300, 2, 2, 1)");
    // The rows show each condition at work: for job 2, file 17 drops out by its type, 19 by its
    // subclient and 16 by its job, which leaves 3 and 21.
    struct Case {
        const char* what;
        uint64_t code;
        ByNameRequest request;
        int64_t status;
        std::vector<uint64_t> afiles;
    };
    // The date limit leaves out its own second, unlike the searches by time: for 2000, file 3 made
    // at 2000 is not listed. With a date and job 0 files of any job count; without a date, job 0
    // is taken literally. Job 0x80000005 is 2^31 + 5 and is held as -2147483643 in the signed
    // column, while 2^32 + 2 must not be cut to job 2. An empty list has status 0 here.
    const Case cases[] = {
        {"the request without a name", 0x0D00004A, {500, 0, 1, 0, 0, nullptr}, 2, {}},
        {"a null name", 0x0D000051, {500, 0, 1, 0, 2, nullptr}, 2, {}},
        {"of a job", 0x0D000051, {500, 0, 1, 0, 2, "f3"}, 0, {3, 21}},
        {"of a job too wide for its column, never job 2", 0x0D000051, {500, 0, 1, 0, (1ull << 32) + 2, "f3"}, 0, {}},
        {"of job 2^31 + 5", 0x0D000051, {500, 0, 1, 0, 0x80000005, "f3"}, 0, {20}},
        {"a name with an apostrophe", 0x0D000051, {500, 0, 1, 0, 4, "it's"}, 0, {7}},
        {"before a date, oldest first", 0x0D000051, {500, 0, 1, 2500, 0, "f3"}, 0, {3, 16, 21}},
        {"created at the date", 0x0D000051, {500, 0, 1, 2000, 0, "f3"}, 0, {}},
        {"created later than the date", 0x0D000051, {500, 0, 1, 1500, 0, "f3"}, 0, {}},
        {"before a date after 2038", 0x0D000051, {500, 0, 1, 3000000000, 0, "f3"}, 0, {3, 16, 21, 20}},
        {"no job and no date: job 0", 0x0D000051, {500, 0, 1, 0, 0, "f3"}, 0, {}},
        {"no job and no date: the files of job 0", 0x0D000051, {500, 0, 1, 0, 0, "f0"}, 0, {18}},
        {"not valid", 0x0D000051, {500, 0, 1, 0, 6, "f10"}, 0, {}},
        {"not valid, before a date", 0x0D000051, {500, 0, 1, 6000, 0, "f10"}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<AfileInfoListMsg_t> entries;
        std::vector<std::string> texts;
        auto reply = postForList<ZKA_ListAfileInfoResp_t>(c.code, c.request, entries, [&](const AfileInfoListMsg_t& e) {
            // Three texts per entry, copied while the list is alive.
            texts.insert(texts.end(), {e.name, e.objName, e.thirdText});
        });
        EXPECT_EQ(net.replies()[0].code, 0x0D00004Bu) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
        std::vector<uint64_t> got;
        for (const auto& e : entries) got.push_back(e.archFileId);
        EXPECT_EQ(got, c.afiles) << c.what;
        // Only the case for job 2 lists these two files. Cutting the texts to three leaves those
        // of its first entry, file 3, whose third text is "N/A".
        if (c.afiles == std::vector<uint64_t>{3, 21}) {
            texts.resize(3);
            EXPECT_EQ(texts, std::vector<std::string>({"f3", "o3", "N/A"})) << c.what;
        }
    }
    EXPECT_TRUE(capture.contains("ArchiveManagerHX::ListAfileInfo - archive file name is empty string, exiting."));
    diagnostics("1");
    EXPECT_EQ(postFor<ZKA_ListAfileInfoResp_t>(0x0D000051, 0x0D00004B, ByNameRequest{500, 0, 1, 2500, 0, "f3"}).status,
              0);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("listAfileInfo(): returns info of [3] archive files."));
    // The form without a name is read from its four fields alone.
    EXPECT_EQ(postFor<ZKA_ListAfileInfoResp_t>(0x0D00004A, 0x0D00004B, Words4{500, 0, 1, 0}).status, 2);

    // The direct form of the search for job 2, which lists files 3 and 21 as the posted one does.
    ListAfileInfoArgsHX_t args;
    args.appId = 500;
    args.fileType = 1;
    args.jobId = 2;
    args.name = "f3";
    ListAfileInfoRetHX_t ret;
    ASSERT_EQ(hx.listAfileInfo(&args, &ret), 0);
    ASSERT_EQ(ret.afiles.size(), 2u);
    EXPECT_EQ(ret.afiles[0].archFileId, 3u);
    EXPECT_EQ(ret.afiles[0].objName1, "o3");
    EXPECT_EQ(ret.afiles[0].cTime, 2000u);
    EXPECT_EQ(ret.afiles[0].backupLevel, 2u);
    injectFetchFault();
    EXPECT_EQ(hx.listAfileInfo(&args, &ret), 2);
    // After the failed call the record still holds two entries, so a caller has to go by the
    // return value and not by the size of the list.
    EXPECT_EQ(ret.afiles.size(), 2u);
}

TEST_F(ArchFileSearchTest, IndexTimeOfADataTimeAndRecordedErases) {
    // Job 1 also left a newer index file that is no longer valid, a newer data
    // file, and a newer index file in deployment 3; job 20 (status 14) ran from
    // 5400 to 5600; job 21 of subclient 501 ran around 4000 and left an index
    // file, and the subclient's only replaced index file is of deployment 3;
    // job 22 of deployment 3 ran around 6100, deployment 2's job 22 left an
    // index file.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (13, 'f13', 2, 10, 500, 2, 1090, 1, 1, 0), (14, 'f14', 2, 10, 500, 2, 5501, 20, 1, 1),"
        " (15, 'f15', 2, 10, 501, 2, 4001, 21, 1, 1), (16, 'f16', 2, 10, 500, 1, 1099, 1, 1, 1),"
        " (17, 'f17', 3, 10, 500, 2, 1095, 1, 1, 1), (18, 'f18', 3, 10, 501, 34, 4200, 23, 1, 1),"
        " (19, 'f19', 2, 10, 500, 2, 6101, 22, 1, 1);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, status, servStartDate, servEndDate) VALUES"
        " (20, 2, 500, 14, 5400, 5600), (21, 2, 501, 1, 3900, 4100), (22, 3, 500, 1, 6000, 6200)");
    // The time has to lie strictly inside the job's run: job 1 ran from 900 to 1100, so 1000
    // counts but neither end does. At 1000 the answer is file 2 at 1001, although three newer
    // files carry job 1: 13 is invalid, 16 is a data file and 17 belongs to deployment 3. Job 2
    // has status 2 and does not count, while statuses 1, 3 and 14 do.
    const struct {
        const char* what;
        int64_t dataTime;
        int64_t indexTime, status;
    } times[] = {
        {"the full job's index", 1000, 1001, 0},
        {"a job with status 3", 3000, 3001, 0},
        {"a job with status 14", 5500, 5501, 0},
        {"a job whose status does not count", 2000, 0, 1},
        {"no job of the subclient at that time", 4000, 0, 1},
        {"only a job of another deployment at that time", 6100, 0, 1},
        {"the job's start is outside it", 900, 0, 1},
        {"the job's end is outside it", 1100, 0, 1},
    };
    for (const auto& t : times) {
        Words4 request{77, 2, 500, static_cast<uint64_t>(t.dataTime)};
        auto reply = postFor<ZKA_DataToIndexTimeStampResp_t>(0x0D00010A, 0x0D00010B, request);
        EXPECT_EQ(reply.indexTimeStamp, t.indexTime) << t.what;
        EXPECT_EQ(reply.status, t.status) << t.what;
    }
    // Two index files of one job: the newest answers.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (12, 'f12', 2, 10, 500, 2, 1050, 1, 1, 1)");
    // Job 1 now has valid index files at 1050 and 1001, and file 12 at 1050 is the answer.
    Words4 twice{77, 2, 500, 1000};
    EXPECT_EQ(postFor<ZKA_DataToIndexTimeStampResp_t>(0x0D00010A, 0x0D00010B, twice).indexTimeStamp, 1050);
    injectFetchFault();
    EXPECT_EQ(postFor<ZKA_DataToIndexTimeStampResp_t>(0x0D00010A, 0x0D00010B, twice).status, 2);
    diagnostics("1");
    postFor<ZKA_DataToIndexTimeStampResp_t>(0x0D00010A, 0x0D00010B, twice);
    // At 4000 only job 21 of the other subclient was running, so this post gives the log line for
    // a miss.
    postFor<ZKA_DataToIndexTimeStampResp_t>(0x0D00010A, 0x0D00010B, Words4{77, 2, 500, 4000});
    postFor<ZKA_WasEraseMigratedDataDoneResp_t>(0x0D00010C, 0x0D00010D, Words3{77, 2, 500});
    diagnostics("0");
    EXPECT_TRUE(capture.contains("Got indexTimeStamp [1050] for input appId [500] quadrelId [2] dataTimeStamp [1000]"));
    EXPECT_TRUE(
        capture.contains("No index archive file was found for input appId [500] quadrelId [2] dataTimeStamp [4000]"));
    EXPECT_TRUE(capture.contains("wasDone [1] for appId [500] quadrelId [2]"));

    // The answer is 1 when the subclient has a replaced index file in the deployment asked for, as
    // file 9 is for subclient 500. An id too wide for its column counts as none, not as an error.
    const struct {
        uint64_t appId;
        int64_t wasDone;
    } erases[] = {{500, 1}, {501, 0} /* an index file, none replaced in deployment 2 */, {kTooWide, 0}};
    for (const auto& e : erases) {
        Words3 request{77, 2, e.appId};
        auto reply = postFor<ZKA_WasEraseMigratedDataDoneResp_t>(0x0D00010C, 0x0D00010D, request);
        EXPECT_EQ(reply.wasDone, e.wasDone) << e.appId;
        EXPECT_EQ(reply.status, 0) << e.appId;
    }
    injectFetchFault();
    Words3 request{77, 2, 500};
    auto failed = postFor<ZKA_WasEraseMigratedDataDoneResp_t>(0x0D00010C, 0x0D00010D, request);
    EXPECT_EQ(failed.status, 2);
    // wasDone is 0 here just as for a subclient without such a file, so only the status tells a
    // failed read from a plain no.
    EXPECT_EQ(failed.wasDone, 0);
}

// The added files each tempt the search away from file 5: 12 and 14 are newer but have no valid
// copy in deployment 2, 13 belongs to another subclient, and 15 has a higher id but an earlier
// time, so ordering by id would pick it.
TEST_F(ArchFileSearchTest, InProcessSearchByTime) {
    // Data file 12 (3500) has no copy of its own: the copy row is deployment 3's file 12. Data
    // file 13 (3400) is of subclient 502, of backup set 2. Data file 14 (3300) has an invalid copy only.
    // Data file 15 is older (1500) than file 5 under a higher id.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, backupSet, subclientName, dataArchGrpID) VALUES"
        " (502, 900, 33, 2, 'other', 10);"
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, isValid)"
        " VALUES (12, 'f12', 2, 10, 500, 1, 3500, 8, 2, 1), (13, 'f13', 2, 10, 502, 1, 3400, 9, 2, 1),"
        " (14, 'f14', 2, 10, 500, 1, 3300, 10, 2, 1), (15, 'f15', 2, 10, 500, 1, 1500, 11, 2, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (12, 3, 101, 1),"
        " (13, 2, 101, 1), (14, 2, 101, 0), (15, 2, 101, 1)");
    struct Case {
        const char* what;
        uint64_t appId;
        int64_t dataType, time;
        // 0 looks back from the time to the newest file, 1 looks forward to the oldest; both
        // include the time itself. From 2000 forward gives file 3, from 2001 file 5.
        int searchDirection;
        // With countBCD 1 a search for type 6 runs as one for index files and finds 6. With 0 it
        // looks for type 6 itself, and file 8 at 4001 lies after 3500, so it is a miss.
        int32_t replacedIndex, countBCD;
        uint64_t precedence;
        // The direct search returns 100 on a miss, where the posted searches put 1 in their
        // status.
        int status;
        uint64_t afile, copyId;  // afile 0: a miss, nothing filled
    };
    const Case cases[] = {
        {"newest data file", 500, 1, 3500, 0, 0, 1, 0, 0, 5, 101},
        {"a file made at the time itself", 500, 1, 3000, 0, 0, 1, 0, 0, 5, 101},
        {"forward from a file made at the time itself", 500, 1, 2000, 1, 0, 1, 0, 0, 3, 101},
        {"forward from a second after it", 500, 1, 2001, 1, 0, 1, 0, 0, 5, 101},
        {"the copy of precedence 2", 500, 1, 3500, 0, 0, 1, 2, 0, 3, 102},
        {"block-level index searched as index", 500, 6, 3500, 0, 0, 1, 0, 0, 6, 101},
        {"block-level index searched as itself", 500, 6, 3500, 0, 0, 0, 0, 100, 0, 0},
        {"no copy of the precedence", 500, 1, 3500, 0, 0, 1, 3, 100, 0, 0},
        {"every subclient", 0, 2, 2500, 0, 0, 0, 0, 0, 4, 101},
        {"every subclient's index files only: 13 is newer data", 0, 2, 3500, 0, 0, 0, 0, 0, 6, 101},
    };
    for (const Case& c : cases) {
        GetAfileByTimeArgsHX_t args;
        args.appId = c.appId;
        args.dataType = c.dataType;
        args.time = c.time;
        args.searchDirection = c.searchDirection;
        args.includeReplacedIndex = c.replacedIndex;
        args.countBCDForIndex = c.countBCD;
        args.copyPrecedence = c.precedence;
        GetAfileByTimeRetHX_t ret;
        EXPECT_EQ(hx.getArchFileByTime(&args, &ret), c.status) << c.what;
        EXPECT_EQ(fieldsOf(ret), resultNaming(c.afile, c.copyId)) << c.what;
    }

    // A replaced index file answers, but names no archive file to read.
    GetAfileByTimeArgsHX_t index;
    index.appId = 500;
    index.dataType = 2;
    index.time = 4600;
    index.includeReplacedIndex = 1;
    index.countBCDForIndex = 0;
    GetAfileByTimeRetHX_t replaced;
    EXPECT_EQ(hx.getArchFileByTime(&index, &replaced), 0);
    std::vector<uint64_t> expected = resultNaming(9, 101);
    // Position 2 is the archive file id. The other fields of file 9 are filled as usual, so a
    // caller has to look at the id before it reads the file.
    expected[2] = 0;
    EXPECT_EQ(fieldsOf(replaced), expected);

    // No subclient is set, so the backup set alone limits the search. Data file 13 at 3400 would
    // win over file 5, but its subclient 502 is in set 2.
    GetAfileByTimeArgsHX_t bySet;
    bySet.backupSetId = 1;
    bySet.dataType = 1;
    bySet.time = 3500;
    GetAfileByTimeRetHX_t inSet;
    EXPECT_EQ(hx.getArchFileByTime(&bySet, &inSet), 0);
    EXPECT_EQ(fieldsOf(inSet), resultNaming(5, 101)) << "the backup set's subclients only";

    GetAfileByTimeArgsHX_t now;
    now.appId = 500;
    now.dataType = 1;
    // Stands for the present. The call writes the time it used back to the arguments, so a second
    // call with the same record searches up to that moment.
    now.time = 0;
    GetAfileByTimeRetHX_t latest;
    EXPECT_EQ(hx.getArchFileByTime(&now, &latest), 0);
    EXPECT_EQ(fieldsOf(latest), resultNaming(7, 101));
    EXPECT_GT(now.time, 0) << "0 becomes the current time";
    EXPECT_EQ(now.includeAgedData, 0) << "the option decides";
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByTime");
    // The direct call returns the database error itself; posted searches turn it into status 2.
    EXPECT_EQ(hx.getArchFileByTime(&now, &latest), 2011);
}

// Makes a message's arguments comparable with a plain list. Arguments of kind 11 give their bytes;
// another kind shows only as its number, such as "#5", so its value is not checked.
std::vector<std::string> textsOf(const EvMessageContainer& container) {
    std::vector<std::string> texts;
    for (const auto& argument : container.arguments())
        texts.push_back(argument.kind == 11 ? argument.bytes : "#" + std::to_string(argument.kind));
    return texts;
}

TEST_F(ArchFileSearchTest, DiagnosisExplainsAMissWithAMessage) {
    // Builds the time text the message is expected to carry: local time in the asctime form, with
    // the line break that asctime_r puts at the end. The buffer has to hold at least 26
    // characters.
    auto at = [](time_t t) {
        struct tm local {};
        char text[64] = "";
        localtime_r(&t, &local);
        asctime_r(&local, text);
        return std::string(text);
    };
    struct Case {
        const char* what;
        uint64_t appId, backupSet;
        int64_t dataType, time;
        int reason, messageId;
        std::vector<std::string> arguments;
    };
    // The reason names the first condition that nothing meets. Data files of subclient 500 start
    // at 1000, so time 500 gives 43; its only type-4 file was made at 600, before 700, but is
    // invalid, which gives 44. Message ids move in step with the reasons, from 40 with 0x0D00006E
    // to 46 with 0x0D000074 further down.
    const Case cases[] = {
        {"an unknown subclient", 999, 0, 1, 500, 40, 0x0D00006E, {"", "", "", ""}},
        {"no file of the type", 501, 0, 34, 500, 42, 0x0D000070,
         {"#5", "client1", "File System", "defaultBS", "empty"}},
        {"none before the time", 500, 0, 1, 500, 43, 0x0D000071,
         {"client1", "File System", "defaultBS", "default", at(500)}},
        {"none valid", 500, 0, 4, 700, 44, 0x0D000072, {"client1", "File System", "defaultBS", "default", at(700)}},
        {"a backup set searched", 0, 1, 1, 500, 43, 0x0D000071,
         {"client1", "File System", "defaultBS", "", at(500)}},
        {"an empty backup set", 0, 8, 1, 500, 41, 0x0D00006F, {"", "", ""}},
    };
    for (const Case& c : cases) {
        GetAfileByTimeArgsHX_t args;
        args.appId = c.appId;
        args.backupSetId = c.backupSet;
        args.dataType = c.dataType;
        args.time = c.time;
        EvMessageContainer container;
        // Puts an argument in beforehand. The full comparison below fails if the diagnosis adds to
        // the old arguments instead of replacing them.
        container << "earlier";
        // Starts at a value the diagnosis does not give, so an untouched variable is noticed.
        int reason = -1;
        EXPECT_EQ(hx.getArchFileByTimeDiagnose(&args, reason, &container), 0) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(container.GetMessageID(), c.messageId) << c.what;
        EXPECT_EQ(textsOf(container), c.arguments) << c.what;
    }

    // No readable copy: the policy and the missing copy's names.
    GetAfileByTimeArgsHX_t noCopy;
    noCopy.appId = 500;
    noCopy.dataType = 2;
    noCopy.time = 5000;
    noCopy.copyPrecedence = 2;
    EvMessageContainer container;
    int reason = 0;
    ASSERT_EQ(hx.getArchFileByTimeDiagnose(&noCopy, reason, &container), 0);
    EXPECT_EQ(reason, 46);
    EXPECT_EQ(container.GetMessageID(), 0x0D000074);
    ASSERT_EQ(container.arguments().size(), 7u);
    EXPECT_EQ(textsOf(container)[4], "SP-Main");
    EXPECT_EQ(textsOf(container)[5], "Secondary");

    // Something qualifies: nothing to explain, the container stays as it was.
    GetAfileByTimeArgsHX_t found = noCopy;
    // Precedence 1 is the copy that holds the index files, so the only change from the request
    // above is the one that makes it succeed.
    found.copyPrecedence = 1;
    EvMessageContainer untouched;
    untouched.SetMessageID(77, true);
    ASSERT_EQ(hx.getArchFileByTimeDiagnose(&found, reason, &untouched), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(untouched.GetMessageID(), 77);

    // Type 5 has no files either, yet it is given no reason, in line with the unlogged miss in the
    // data-server search. As there is nothing to report, the container may be null.
    GetAfileByTimeArgsHX_t quiet = noCopy;
    quiet.dataType = 5;
    reason = -1;
    EXPECT_EQ(hx.getArchFileByTimeDiagnose(&quiet, reason, nullptr), 0);
    EXPECT_EQ(reason, 0);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileByTimeDiagnose");
    // The container still holds the seven arguments from the call above, and they have to be
    // cleared. The reason is 0 as if a file had qualified, so the return value has to be checked
    // before the reason is used.
    EXPECT_EQ(hx.getArchFileByTimeDiagnose(&noCopy, reason, &container), 2);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(container.GetMessageID(), 2);
    EXPECT_TRUE(container.arguments().empty());
}

}  // namespace
