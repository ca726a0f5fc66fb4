// What the generated families do beyond carrying their description's facts
// (which FamilyRulesTest checks for every family): their records copy, and
// their wrappers read, write and call on a catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "Db/Proc/GetArchFileListForJob.h"
#include "Db/Proc/MMS2GetMAAndDPForVolume.h"
#include "Db/Proc/archFileByName.h"
#include "Db/Proc/archSourceCopyList.h"
#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archGroupCopy.h"
#include "tests/support/TestCatalog.h"

// Records and wrappers are tried first on their own, for thread-safe statics and deep copies, and
// then against a catalogue, for inserts, updates, reads, deletes and calls. A wrapper takes its
// values through setValues or setWhere before a row call uses them, and 100 is the code for no
// row. The static switch b_newDBBase decides whether a wrapper has a row with bound inputs or only
// prints its call as text. It is shared by the whole process, so the tests that clear it set it
// before building a wrapper and turn it on again afterwards.
TEST(Family, StaticsAreFilledOnceAcrossThreads) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            // Eight threads build 50 rows each, so the first constructions can race to fill the
            // shared column list.
            for (int j = 0; j < 50; ++j) ArchFileCopy_t2 row;
        });
    for (auto& t : threads) t.join();
    ArchFileCopy_t2 another;
    // A second fill that appended to the list would leave it longer than the cells of one row.
    EXPECT_EQ(ArchFileCopy_t2::m_staticColumnVec.size(), another.getData().size());
}

TEST(Family, RecordsCopyOwnedTextsDeeplyAndArraysBounded) {
    ArchGroupCopy_t source;
    source.id = 4;
    source.description = strdup("first copy");
    std::string longName(300, 'n');
    // The 300 characters are more than the array holds, so every byte is 'n' and a copy that
    // trusted a terminator would run past the end.
    std::memcpy(source.name, longName.data(), sizeof source.name);  // no terminator inside the array
    ArchGroupCopy_t copy(source);
    EXPECT_EQ(copy.id, 4);
    EXPECT_EQ(std::strlen(copy.name), 256u);
    ASSERT_NE(copy.description, nullptr);
    EXPECT_NE(copy.description, source.description);
    // The source's text is freed before the copy's is read, so a copy that shared the pointer
    // would fail here. The null then matters because the source is assigned from again below.
    std::free(source.description);
    source.description = nullptr;
    EXPECT_STREQ(copy.description, "first copy");

    copy = source;  // a null text stays null
    EXPECT_EQ(copy.description, nullptr);
    const ArchGroupCopy_t& same = copy;
    copy = same;  // assigned to itself
    EXPECT_EQ(copy.id, 4);
}

class FamilyOnCatalog : public zk::test::CatalogTest {};

TEST_F(FamilyOnCatalog, AgingRuleEndToEnd) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ArchAgingRule rule(&tran);
    EXPECT_EQ(rule.getTran(), &tran);
    EXPECT_STREQ(rule.getTableName(), "archAgingRule");
    ArchAgingRule_t rec;
    rec.copyId = 12;
    rec.retentionDays = -1;
    rec.weekStart = 5;
    rec.monthStart = 1;
    rule.setValues(&rec);
    ASSERT_EQ(rule.rowInsert(true), 0);
    rule.setWhere("copyId = %d", 12);
    // The fresh record's flags are 0, so 0 | 2 stores the 2 that the reader checks.
    ASSERT_EQ(rule.rowUpdate("flags = flags | %d", 2), 0);
    ASSERT_EQ(tran.commitTran(false), 0);

    ArchAgingRule reader(nullptr);
    EXPECT_EQ(reader.getTran(), nullptr);
    reader.setIsolationType(4);
    reader.setWhere("copyId = %d", 12);
    ASSERT_EQ(getOneRow(&reader, false, -1, 0), 0);
    const ArchAgingRule_t* got = reader.getDataPtr();
    EXPECT_EQ(got->retentionDays, -1);
    EXPECT_EQ(got->flags, 2);
    EXPECT_EQ(got->weekStart, 5);
    reader.setWhere("CopyID = %d", 13);  // column names match without regard to case
    EXPECT_EQ(getOneRow(&reader, false, -1, 0), 100);
    // The delete uses the where text set last; left at 13, it would miss the row.
    reader.setWhere("copyId = %d", 12);
    EXPECT_EQ(reader.rowDelete(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 0);
}

TEST_F(FamilyOnCatalog, TextModeWrapperHasNoRowAndPrintsProcedureInputs) {
    DBtable::b_newDBBase = false;
    ArchFileByName byName(nullptr);
    EXPECT_EQ(byName.getRow(), nullptr);
    byName.setValues("f'1", 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_FALSE(byName.hasBoundInputs());
    // The quote inside f'1 is doubled, so the text stays one argument.
    EXPECT_EQ(byName.getCallText(), "archFileByName 'f''1',1,2,3,4,5,6,7,8");

    DBtable::b_newDBBase = true;
    ArchFileByName bound(nullptr);
    ASSERT_NE(bound.getRow(), nullptr);
    bound.setValues("f'1", 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(bound.hasBoundInputs());
    EXPECT_EQ(bound.getCallInputs(), byName.getCallInputs());

    ArchSourceCopyList list(nullptr);  // cells of the caller's own: the call passes them
    list.setZKDBValues(new ZKDBInt(7));
    EXPECT_TRUE(list.hasBoundInputs());
    EXPECT_EQ(list.getCallInputs(), (zk::db::DBRowValues{7LL}));
}

TEST_F(FamilyOnCatalog, CursorPrintsItsInputsIntoOneStatement) {
    ArchChunkByAfileCopy chunks(nullptr);
    chunks.setValues(1, 2, 2147483647, 0);
    EXPECT_EQ(chunks.getCallInputs(), (zk::db::DBRowValues{1LL, 2LL, 2147483647LL, 0LL}));
    int state = 0;
    int rc = getNextRow(&chunks, &state, -1, 0);
    // No chunks are seeded, so 100 means that the statement ran with its inputs and found nothing.
    EXPECT_EQ(rc, 100) << chunks.getErrorStr(rc);
}

TEST_F(FamilyOnCatalog, TextModePrintsAnEmptyTextAsTwoQuotes) {
    DBtable::b_newDBBase = false;
    MMS2GetMAAndDPForVolume volume(nullptr);
    volume.setValues(77, 0, 900, 0, 0, 0, 0, 0, "");
    // The empty text still prints as '' and keeps its place as the ninth argument.
    EXPECT_EQ(volume.getCallText(), "MMS2GetMAAndDPForVolume 77,0,900,0,0,0,0,0,''");
    GetArchFileListForJob files(nullptr);
    files.setValues(7, 2, 0, "2, 6");
    EXPECT_EQ(files.getCallText(), "GetArchFileListForJob 7,2,0,'2, 6'");
    DBtable::b_newDBBase = true;
}
