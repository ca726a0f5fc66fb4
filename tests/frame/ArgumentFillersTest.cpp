/*
 * Checks the fillers that turn a request record, read as a row of 64-bit words, into the argument
 * structure of a handler. Each test builds a record word by word with Request, hands its fields to
 * a filler and compares the result with the words put in. The numbers within a record mostly
 * differ, so a filler that took the wrong position would show up. Words with no expectation, often
 * 99 or 999, hold places that must not shift the ones after them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/dispatch/ArgumentFillers.h"

namespace {

// A request record of 64-bit fields, some of them text pointers.
class Request {
public:
    Request& number(uint64_t value) {
        m_words.push_back(value);
        return *this;
    }
    // Stores the pointer itself as a word, not the characters, so the text must live until the
    // filler has run. A null pointer is kept as a word too, which is how the tests send a missing
    // text.
    Request& text(const char* value) {
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof(value));
        m_words.push_back(word);
        return *this;
    }
    // Points into the vector's own storage: add every word before calling this, since a later push
    // may move the storage, and keep the Request alive while the fields are in use.
    RequestFields fields() const { return RequestFields(m_words.data()); }

private:
    std::vector<uint64_t> m_words;
};

TEST(ArgumentFillers, ArchiveFileKeyTakesTheRequestInReverseOrder) {
    Request request;
    // Word 0 is the file, word 1 the group and word 2 the quadrel, so 30, 20, 10 must come out as
    // quadrel 10, group 20, file 30.
    request.number(30).number(20).number(10);
    DeleteAfileArgsHX_t del;
    fillDeleteAfile(request.fields(), del);
    GetAfileDataTypeArgs_t dataType;
    fillGetAfileDataType(request.fields(), dataType);
    const ArchiveFileIdMsg_t& fromDelete = del;
    const ArchiveFileIdMsg_t& fromDataType = dataType.afile;
    for (const ArchiveFileIdMsg_t* key : {&fromDelete, &fromDataType}) {
        EXPECT_EQ(key->quadrelId, 10u);
        EXPECT_EQ(key->archGroupId, 20u);
        EXPECT_EQ(key->archFileId, 30u);
    }
}

TEST(ArgumentFillers, CycleSearchFlagWord) {
    struct Case {
        uint64_t flags;
        int32_t includeAgedData, firstAfileOfCycle, countBCDForIndex;
    };
    // includeAgedData is -1 unless 0x8 is set, and then 0x10 chooses between 1 and 0. Bit 0x40
    // asks for the first file of the cycle and 0x100 for the count. So 0x118, which is 0x100 +
    // 0x10 + 0x8, gives 1, 0, 1, and 0x140, which is 0x100 + 0x40, gives -1, 0x40's 1 and the
    // count's 1.
    const Case cases[] = {
        {0x000, -1, 0, 0},
        {0x118, 1, 0, 1},
        {0x008, 0, 0, 0},
        {0x010, -1, 0, 0},  // 0x10 means nothing without 0x8
        {0x140, -1, 1, 1},
        {0x001, -1, 0, 0},  // a bit of its own: neither the first file of the cycle nor the count
    };
    for (const Case& c : cases) {
        Request request;
        // The order is application, a word that reaches no checked field, data type, time, copy
        // precedence and flags.
        request.number(7).number(99).number(2).number(1700000000).number(3).number(c.flags);
        GetAfileByTimeArgsHX_t args;
        fillGetAfileByTimeCycle(request.fields(), args);
        EXPECT_EQ(args.appId, 7u);
        EXPECT_EQ(args.dataType, 2);
        EXPECT_EQ(args.time, 1700000000);
        EXPECT_EQ(args.copyPrecedence, 3u);
        EXPECT_EQ(args.backupSetId, 0u);
        EXPECT_EQ(args.includeAgedData, c.includeAgedData) << std::hex << c.flags;
        EXPECT_EQ(args.firstAfileOfCycle, c.firstAfileOfCycle) << std::hex << c.flags;
        EXPECT_EQ(args.countBCDForIndex, c.countBCDForIndex) << std::hex << c.flags;
    }
}

TEST(ArgumentFillers, NullTextsReadAsEmpty) {
    Request pipe;
    pipe.number(5).number(6).number(0).number(8).text(nullptr).text(nullptr);
    GetPipelineConfigArgsHX_t config;
    fillGetPipelineConfig(pipe.fields(), config);
    EXPECT_EQ(config.appId, 5u);
    // The names count words from 1: 6 is the second word and 8 the fourth, while the third, 0, is
    // not checked.
    EXPECT_EQ(config.requestWord2, 6u);
    EXPECT_EQ(config.requestWord4, 8u);
    EXPECT_EQ(config.srcClientName, "");
    EXPECT_EQ(config.dstClientName, "");

    Request clients;
    clients.number(0).text("src").number(4).text(nullptr);
    GetPipeConfigByClientsArgs_t byClients;
    fillGetPipeConfigByClients(clients.fields(), byClients);
    EXPECT_EQ(byClients.srcClientName, "src");
    EXPECT_EQ(byClients.dstClientName, "");
    EXPECT_EQ(byClients.value, 4u);

    Request byName;
    byName.number(1).number(2).number(3).number(4).text(nullptr);
    GetAfileIdByNameDBCopyPrecArgs_t name;
    fillGetAfileIdByNameDBCopyPrec(byName.fields(), name);
    EXPECT_EQ(name.fileName, "");
    EXPECT_EQ(name.clientId, 1u);
    EXPECT_EQ(name.instanceId, 2u);
    EXPECT_EQ(name.quadrelId, 3);
    EXPECT_EQ(name.copyPrecedence, 4);
    // This value has no word in the request; the filled arguments must carry -1 regardless.
    EXPECT_EQ(name.includeAgedData, -1);
}

TEST(ArgumentFillers, ArchiveFileListingsAndTheirNames) {
    Request list;
    list.number(11).number(0xFFFFFFFFull).number(3).number(1000);
    ListAfileInfoArgsHX_t plain;
    fillListAfileInfo(list.fields(), plain);
    EXPECT_EQ(plain.appId, 11u);
    // The second word was 0xFFFFFFFF, yet number stays 0: this listing does not take it over,
    // unlike the listing by name below.
    EXPECT_EQ(plain.number, 0);
    EXPECT_EQ(plain.fileType, 3u);
    EXPECT_EQ(plain.beforeDate, 1000u);
    EXPECT_EQ(plain.jobId, 0u);
    EXPECT_EQ(plain.name, "");

    // Runs once without a name and once with one. The cast is needed because a braced list must
    // have a single element type.
    for (const char* name : {static_cast<const char*>(nullptr), "afile_1"}) {
        Request byName;
        byName.number(11).number(0x1FFFFFFFFull).number(3).number(1000).number(0xFFFFFFFFull).text(name);
        ListAfileInfoArgsHX_t args;
        fillListAfileInfoByName(byName.fields(), args);
        // Only the low 32 bits of 0x1FFFFFFFF are kept, and all of them are set, so the number
        // reads as -1.
        EXPECT_EQ(args.number, -1);
        EXPECT_EQ(args.jobId, 0xFFFFFFFFull);  // whole: the handler reads it as the job column holds it
        EXPECT_EQ(args.name, name ? name : "");
    }
}

// Job words are read whole, never cut to their low 32 bits: a job id too wide
// for a 32-bit column names no job.
TEST(ArgumentFillers, JobIdsAreReadWhole) {
    Request release;
    // The low half alone is 0x80000001, which a signed 32-bit read would turn into -2147483647.
    release.number(0x1880000001ull).number(77);
    ReleaseStreamArgs_t stream;
    fillReleaseStream(release.fields(), stream);
    EXPECT_EQ(stream.jobId, 0x1880000001ll);
    EXPECT_EQ(stream.mediaGroupId, 77u);

    // Built by hand because quadrelId takes only four bytes here; Request would write a whole
    // 64-bit word. Cut to 32 signed bits, the job id 0xFFFFFFFE would become -2.
    struct {
        uint64_t jobId;
        int32_t quadrelId;
        int32_t pad;
    } nameList{0xFFFFFFFEull, -3, 0};
    GetAfileNameListByJobArgsHX_t byJob;
    fillGetAfileNameListByJob(RequestFields(&nameList), byJob);
    EXPECT_EQ(byJob.jobId, 0xFFFFFFFEll);
    EXPECT_EQ(byJob.quadrelId, -3);
}

TEST(ArgumentFillers, LastArchiveFileOfAnApplication) {
    Request v1;
    // The record ends after three words, so the filler may not read on: file type and flags have
    // to be 0 without a word of their own.
    v1.number(4).number(999).number(1234);
    GetLastAfileByAppArgsHX_t first;
    fillGetLastAfileByApp(v1.fields(), first);
    EXPECT_EQ(first.appId, 4u);
    EXPECT_EQ(first.beforeTime, 1234u);
    EXPECT_EQ(first.fileType, 0u);
    EXPECT_EQ(first.flags, 0u);

    Request v80;
    // The longer form adds three words after the time; the first three keep their places.
    v80.number(4).number(999).number(1234).number(6).number(1).number(55);
    GetLastAfileByAppArgsHX_t second;
    fillGetLastAfileByApp80(v80.fields(), second);
    EXPECT_EQ(second.fileType, 6u);
    EXPECT_EQ(second.flags, 1u);
    EXPECT_EQ(second.unread, 55u);
}

// Every word copied in order, the words the handlers do not read included.
TEST(ArgumentFillers, ChunkMapAndCopyExistence) {
    Request map;
    map.number(2).number(10).number(300).number(4).number(77);
    GetChunkMapArgsHX_t chunks;
    fillGetChunkMap(map.fields(), chunks);
    EXPECT_EQ(chunks.afile.quadrelId, 2u);
    EXPECT_EQ(chunks.afile.archGroupId, 10u);
    EXPECT_EQ(chunks.afile.archFileId, 300u);
    EXPECT_EQ(chunks.archCopyId, 4u);
    EXPECT_EQ(chunks.unread, 77u);

    Request exists;
    // The unread word comes second here, but last in the chunk map record above.
    exists.number(300).number(77).number(2).number(4);
    CheckAfileCopyExistsArgs_t copy;
    fillCheckAfileCopyExists(exists.fields(), copy);
    EXPECT_EQ(copy.archFileId, 300u);
    EXPECT_EQ(copy.unread, 77u);
    EXPECT_EQ(copy.quadrelId, 2u);
    EXPECT_EQ(copy.archCopyId, 4u);
}

TEST(ArgumentFillers, PolicyAndObjectName) {
    Request policy;
    policy.number(12).number(34).number(999).number(4).number(1);
    GetArchGroupArgsHX_t group;
    // A leftover value, to show that the filler resets the job id instead of leaving it to the
    // caller.
    group.jobId = 9;
    fillGetArchGroup(policy.fields(), group);
    EXPECT_EQ(group.jobId, 0u);
    EXPECT_EQ(group.appId, 12u);
    EXPECT_EQ(group.archGroupId, 34u);
    EXPECT_EQ(group.policyKind, 4u);
    EXPECT_EQ(group.withCopies, 1u);
    EXPECT_EQ(group.tran, nullptr);

    Request objName;
    objName.number(1).number(2).number(3).text("obj").text(nullptr);
    SetAfileObjNameArgs_t setName;
    fillSetAfileObjName(objName.fields(), setName);
    EXPECT_EQ(setName.archFileId, 1u);
    EXPECT_EQ(setName.quadrelId, 3u);
    EXPECT_EQ(setName.objName, "obj");
    EXPECT_EQ(setName.secondText, "");
}

}  // namespace
