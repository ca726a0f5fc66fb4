#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Db/Cursor/MMS2GetMediaAgentInfo.h"
#include "Db/Proc/ArchCheckCloudRecallRequired.h"
#include "Db/Proc/ArchGroupGetInfoForClientGroup.h"
#include "Db/Proc/ArchIsChangeDataPathToNASLibraryAllowed.h"
#include "Db/Proc/GetCopyForRegularOrBCDIndexMA.h"
#include "Db/Proc/MMS2GetMediaGroupInfo.h"
#include "Db/Proc/MMS2getCopyFailOverConfig.h"
#include "Db/Proc/archNumStreamsOfBkpJob.h"
#include "Db/Proc/archPipePairRoundRobin.h"
#include "Db/Proc/archRestoreMediaAgentForSnap.h"
#include "tests/support/FamilyFacts.h"

namespace {

// What the generated row and wrapper of one family show, and the call texts
// of the wrapper with the given inputs.
struct Shown {
    zk::test::FamilyFacts facts;
    std::string boundCall;  // the call with the given inputs in bound mode
    std::string textCall;   // the same in text mode
};

template <class Row, class Wrapper, class... Inputs>
std::function<Shown()> shown(Inputs... inputs) {
    return [=] {
        Shown s{zk::test::familyFacts<Row, Wrapper>(), "", ""};
        DBtable::b_newDBBase = true;
        Wrapper bound(nullptr);
        bound.setValues(inputs...);
        s.boundCall = bound.getCallText();
        DBtable::b_newDBBase = false;
        Wrapper text(nullptr);
        text.setValues(inputs...);
        s.textCall = text.getCallText();
        DBtable::b_newDBBase = true;
        return s;
    };
}

struct FamilyCase {
    std::function<Shown()> shown;
    const ZKDBFamilyDesc& desc;
    const char* object;
    const char* className;
    int kind;
    const char* header;
    const char* structDef;
    const char* firstAndLastColumns;
    const char* signature;  // null: none
    const char* inputTypes;
    const char* inputFormat;
    const char* call;  // procedures: the call text; cursors: a part of the query
};

const FamilyCase kFamilies[] = {
    {shown<MMS2getCopyFailOverConfig_t2, MMS2getCopyFailOverConfig>(1, 2, 3, 4, 5),
     zkfam::MMS2getCopyFailOverConfig_family, "MMS2getCopyFailOverConfig", "MMS2getCopyFailOverConfig", 2,
     "include/Db/Proc/MMS2getCopyFailOverConfig",
     "i|i|s256|i|s256|i|u1021|i|i|u1021|i|i|i|u1021|i|i|u1021|i|u1021|i|i|i|s256|s256|i|i|i|i|i|",
     "o_DataPathId ... o_DeviceTypeId", "00010030003200050000", "iiiii", "%d,%d,%d,%d,%d",
     "MMS2getCopyFailOverConfig 1,2,3,4,5"},
    {shown<ArchPipePairRoundRobin_t2, ArchPipePairRoundRobin>(1, 2, 3, 4, 5), zkfam::ArchPipePairRoundRobin_family,
     "archPipePairRoundRobin", "ArchPipePairRoundRobin", 2, "include/Db/Proc/archPipePairRoundRobin",
     "i|i|s256|s256|", "srcClientId ... destInterface", "00010002003400030000", "iiiii", "%d,%d,%d,%d,%d",
     "archPipePairRoundRobin 1,2,3,4,5"},
    {shown<MMS2GetMediaAgentInfo_t2, MMS2GetMediaAgentInfo>(8), zkfam::MMS2GetMediaAgentInfo_family,
     "MMS2GetMediaAgentInfo", "MMS2GetMediaAgentInfo", 3, "include/Db/Cursor/MMS2GetMediaAgentInfo",
     "s256|s256|s256|i|i|i|i|i|i|i|i|i|i|i|s256|i|i|s256|i|u|i|", "o_hostName ... o_rolesBitMask", nullptr, "i",
     nullptr, "WITH Input(maClientId) AS (SELECT 8)"},
    {shown<MMS2GetMediaGroupInfo_t2, MMS2GetMediaGroupInfo>(1, 2, 3), zkfam::MMS2GetMediaGroupInfo_family,
     "MMS2GetMediaGroupInfo", "MMS2GetMediaGroupInfo", 2, "include/Db/Proc/MMS2GetMediaGroupInfo",
     "i|i|i|i|i|i|i|u1021|i|s256|i|i|u1021|", "mediaGroupId ... libraryName", "00010008020800040000", "iii",
     "%d,%d,%d", "MMS2GetMediaGroupInfo 1,2,3"},
    {shown<GetCopyForRegularOrBCDIndexMA_t2, GetCopyForRegularOrBCDIndexMA>(1, 2),
     zkfam::GetCopyForRegularOrBCDIndexMA_family, "GetCopyForRegularOrBCDIndexMA", "GetCopyForRegularOrBCDIndexMA", 2,
     "include/Db/Proc/GetCopyForRegularOrBCDIndexMA", "i|i|i|i|", "o_retCode ... o_clientId", "00010003003200060000",
     "ii", "%d,%d", "GetCopyForRegularOrBCDIndexMA 1,2"},
    {shown<ArchRestoreMediaAgentForSnap_t2, ArchRestoreMediaAgentForSnap>(1, 2, 3, 4, 5, 6),
     zkfam::ArchRestoreMediaAgentForSnap_family, "archRestoreMediaAgentForSnap", "ArchRestoreMediaAgentForSnap", 2,
     "include/Db/Proc/archRestoreMediaAgentForSnap", "i|i|s511|", "o_errorCode ... o_MAHostName",
     "00010011001200020000", "iiiiii", "%d,%d,%d,%d,%d,%d", "archRestoreMediaAgentForSnap 1,2,3,4,5,6"},
    {shown<ArchNumStreamsOfBkpJob_t2, ArchNumStreamsOfBkpJob>(1, 2), zkfam::ArchNumStreamsOfBkpJob_family,
     "archNumStreamsOfBkpJob", "ArchNumStreamsOfBkpJob", 2, "include/Db/Proc/archNumStreamsOfBkpJob", "i|",
     "o_numStreams ... o_numStreams", "00010003030000020000", "ii", "%d,%d", "archNumStreamsOfBkpJob 1,2"},
    {shown<ArchIsChangeDataPathToNASLibraryAllowed_t2, ArchIsChangeDataPathToNASLibraryAllowed>(1),
     zkfam::ArchIsChangeDataPathToNASLibraryAllowed_family, "ArchIsChangeDataPathToNASLibraryAllowed",
     "ArchIsChangeDataPathToNASLibraryAllowed", 2, "include/Db/Proc/ArchIsChangeDataPathToNASLibraryAllowed", "i|",
     "o_allowChangeDataPathToNASLibrary ... o_allowChangeDataPathToNASLibrary", "00010001000200020000", "i", "%d",
     "ArchIsChangeDataPathToNASLibraryAllowed 1"},
    {shown<ArchGroupGetInfoForClientGroup_t2, ArchGroupGetInfoForClientGroup>(1, 2, 3),
     zkfam::ArchGroupGetInfoForClientGroup_family, "ArchGroupGetInfoForClientGroup", "ArchGroupGetInfoForClientGroup",
     2, "include/Db/Proc/ArchGroupGetInfoForClientGroup", "i|i|i|i|i|i|i|i|",
     "storagePolicyGroupId ... associatedClientGroupId", "00010001000400030000", "iii", "%d,%d,%d",
     "ArchGroupGetInfoForClientGroup 1,2,3"},
    {shown<ArchCheckCloudRecallRequired_t2, ArchCheckCloudRecallRequired>(1, 2, 3, 4, 5, 6),
     zkfam::ArchCheckCloudRecallRequired_family, "ArchCheckCloudRecallRequired", "ArchCheckCloudRecallRequired", 2,
     "include/Db/Proc/ArchCheckCloudRecallRequired", "i|i|i|i|u4097|", "o_workflowId ... o_errorMessage",
     "00d:0000000000000000", "iiiiii", "%d,%d,%d,%d,%d,%d", "ArchCheckCloudRecallRequired 1,2,3,4,5,6"},
};

std::string joinedColumns(const ZKDBFamilyDesc& desc) {
    std::string text;
    for (int i = 0; i < desc.columnCount; ++i) text += (i ? ", " : "") + std::string(desc.columns[i].name);
    return text;
}

std::string structDefOf(const ZKDBFamilyDesc& desc) {
    std::string text;
    for (int i = 0; i < desc.columnCount; ++i) {
        const ZKDBColumn& c = desc.columns[i];
        text += c.letter;
        if (c.size) text += std::to_string(c.size);
        text += '|';
    }
    return text;
}

const char* kindWord(int kind) { return kind == 2 ? "Procedure " : "Cursor "; }

}  // namespace

TEST(LookupFamilies, DescriptionsCarryTheFactsOfEachFamily) {
    for (const FamilyCase& f : kFamilies) {
        const ZKDBFamilyDesc& d = f.desc;
        SCOPED_TRACE(f.object);
        EXPECT_STREQ(d.object, f.object);
        EXPECT_STREQ(d.className, f.className);
        EXPECT_EQ(d.kind, f.kind);
        EXPECT_EQ(d.database, 0);
        EXPECT_STREQ(d.headerPath, f.header);
        EXPECT_EQ(std::string(d.description), kindWord(f.kind) + std::string(f.className));
        EXPECT_STREQ(d.structDef, f.structDef);
        EXPECT_EQ(structDefOf(d), f.structDef);  // the columns agree with the string
        EXPECT_EQ(std::string(d.columnList), joinedColumns(d));
        std::string ends = std::string(d.columns[0].name) + " ... " + d.columns[d.columnCount - 1].name;
        EXPECT_EQ(ends, f.firstAndLastColumns);
        EXPECT_EQ(d.keyCount, 0);
        EXPECT_EQ(d.serialColumn, -1);
        EXPECT_EQ(d.foreignKeyCount, 0);
        if (f.signature) {
            ASSERT_NE(d.signature, nullptr);
            EXPECT_STREQ(d.signature, f.signature);
        } else {
            EXPECT_EQ(d.signature, nullptr);
        }
        EXPECT_STREQ(d.inputTypes, f.inputTypes);
        if (f.inputFormat) {
            EXPECT_STREQ(d.inputFormat, f.inputFormat);
        }
        EXPECT_EQ(d.sql != nullptr, f.kind == 3);

        Shown s = f.shown();
        EXPECT_EQ(s.facts.tableName, f.className);
        EXPECT_EQ(s.facts.headerType, f.kind);
        EXPECT_EQ(s.facts.structSchema, f.structDef);
        EXPECT_EQ(s.facts.columnNames, d.columnList);
        EXPECT_EQ(s.facts.primaryWhere, "");
        EXPECT_EQ(s.facts.serialColumn, -1);
        EXPECT_EQ(s.facts.foreignKeys, "");
        EXPECT_EQ(s.facts.wrapperObject, f.object);
        EXPECT_EQ(s.facts.wrapperKind, f.kind);
        if (f.kind == 2) {
            EXPECT_EQ(s.boundCall, f.call);
            EXPECT_EQ(s.textCall, f.call);
        } else {
            EXPECT_NE(s.textCall.find(f.call), std::string::npos) << s.textCall;
        }
    }
}

TEST(LookupFamilies, MediaAgentInfoRecordOwnsItsDescription) {
    MMS2GetMediaAgentInfo_t rec;
    EXPECT_EQ(rec.o_description, nullptr);
    EXPECT_STREQ(rec.o_hostName, "");
    MMS2GetMediaAgentInfo_t other;
    other.o_description = strdup("rack 4");
    rec = other;
    ASSERT_NE(rec.o_description, nullptr);
    EXPECT_NE(rec.o_description, other.o_description);
    EXPECT_STREQ(rec.o_description, "rack 4");
}
