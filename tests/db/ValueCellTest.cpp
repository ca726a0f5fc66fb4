/*
 * Pins down how a value cell keeps its value, null flag, updated mark and printed text apart. The
 * text is made on request by setString, and isTextCurrent tells whether it still matches; toString
 * instead prints an SQL literal that follows the null flag. Raw bytes come in through setData,
 * which leaves that flag alone, so a caller has to clear it separately. The remaining tests cover
 * the helpers around the cells: time letters in row definitions, timestamp assignment, narrowing
 * casts, a row's default answers and reading a DBValue as a number.
 */
#include <gtest/gtest.h>

#include "platform/db/DBValue.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/db/ZKDBRowBase.h"

TEST(ValueCell, DefaultCellsAreNullNotUpdatedWithTheirTypeCodes) {
    ZKDBInt i;
    ZKDBFloat f;
    ZKDBInt64 b;
    ZKDB_datetime t;
    ZKDB_string s;
    // Base pointers let one loop check all five cells through the shared interface; each is paired
    // with the type code it must report.
    const std::pair<ZKDBDataTypeBase*, int> cells[] = {{&i, 1}, {&f, 2}, {&b, 4}, {&t, 5}, {&s, 6}};
    for (auto [cell, code] : cells) {
        EXPECT_TRUE(cell->isNull()) << code;
        EXPECT_EQ(cell->getUpdated(), NotUpdated) << code;
        EXPECT_EQ(cell->getStr(), "") << code;
        EXPECT_EQ(cell->getDataType(), code);
    }
}

TEST(ValueCell, ValueConstructorMakesAnUpdatedCellAndSetStringFormats) {
    ZKDBInt i(7);
    // 2^40 does not fit in 32 bits, so a cell that formatted through an int would not print
    // 1099511627776.
    ZKDBInt64 b(1LL << 40);
    ZKDB_string s("abc");
    EXPECT_FALSE(i.isNull());
    EXPECT_EQ(i.getUpdated(), Updated);
    i.setString();
    b.setString();
    EXPECT_EQ(i.getStr(), "7");
    EXPECT_EQ(b.getStr(), "1099511627776");
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.value(), "abc");
    EXPECT_EQ(ZKDB_string("it's").toString(0), "'it''s'");
}

TEST(ValueCell, SettingNullEmptiesOnlyTexts) {
    ZKDB_string s("abc");
    s.setInternalNull(true);
    EXPECT_EQ(s.value(), "");

    ZKDBInt i(42);
    i.setString();
    ASSERT_TRUE(i.isTextCurrent());
    i.setInternalNull(false);  // unchanged flag: nothing happens
    EXPECT_TRUE(i.isTextCurrent());
    i.setInternalNull(true);
    EXPECT_FALSE(i.isTextCurrent());
    // The number outlives the null flag, while the text cell above lost its "abc".
    EXPECT_EQ(i.value(), 42);
}

TEST(ValueCell, SetDataReplacesBytesAndKeepsTheNullFlag) {
    ZKDBInt i;
    int v = 1234;
    EXPECT_TRUE(i.setData(reinterpret_cast<const char*>(&v), 0, 4, false));
    EXPECT_EQ(i.value(), 1234);
    EXPECT_TRUE(i.isNull());
    // Offset 2 plus 4 bytes ends at byte 6 of a 4-byte value, so the write is refused.
    EXPECT_FALSE(i.setData(reinterpret_cast<const char*>(&v), 2, 4, false));  // past the value
}

TEST(ValueCell, TextAndTimeCellsTakeBytesAndPrintAsLiterals) {
    ZKDB_string s("abcdef");
    EXPECT_TRUE(s.setData("XY", 2, 2, false));
    // A write ends the text at its last byte: Z goes to offset 4 and the old f after it is gone,
    // which leaves "abXYZ".
    EXPECT_TRUE(s.setData("Z", 4, 1, false));
    EXPECT_FALSE(s.setData("Z", -1, 1, false));
    s.setString();
    EXPECT_EQ(s.getStr(), "abXYZ");
    EXPECT_TRUE(s.isTextCurrent());

    tagTIMESTAMP_STRUCT stamp;
    stamp.year = 2024, stamp.month = 2, stamp.day = 3, stamp.hour = 4, stamp.minute = 5, stamp.second = 6;
    ZKDB_datetime t;
    EXPECT_TRUE(t.setData(reinterpret_cast<const char*>(&stamp), 0, sizeof stamp, false));
    EXPECT_FALSE(t.setData(reinterpret_cast<const char*>(&stamp), 8, sizeof stamp, false));  // past the value
    EXPECT_EQ(t.toString(0), "NULL");
    // The bytes alone did not make the cell non-null, so the literal was still NULL; only after
    // this call does the stamp show.
    t.setInternalNull(false);
    EXPECT_EQ(t.toString(0), "'2024-02-03 04:05:06'");
    t.setString();
    EXPECT_EQ(t.getStr(), "2024-02-03 04:05:06");

    // The base cell has nowhere to put bytes and refuses them, yet setString still marks its empty
    // text as current.
    ZKDBDataTypeBase bare;
    EXPECT_FALSE(bare.setData("x", 0, 1, false));
    bare.setString();
    EXPECT_EQ(bare.getStr(), "");
    EXPECT_TRUE(bare.isTextCurrent());
    EXPECT_EQ(bare.toString(0), "NULL");
}

TEST(ValueCell, FillForTimeTurnsTimeLettersInto64BitOnes) {
    // Only the x letters change; the sized s129 and the plain s pass through with their
    // separators.
    EXPECT_EQ(ZKDBRowBase::fillForTime("i|s129|s|x|x|"), "i|s129|s|b|b|");
    EXPECT_EQ(ZKDBRowBase::fillForTime("i|u257|"), "i|u257|");
    EXPECT_EQ(ZKDBRowBase::fillForTime(""), "");
}

TEST(ValueCell, DateTimeAssignmentCarriesStampAndFlagButNoText) {
    DB_DATETIME a;
    tagTIMESTAMP_STRUCT stamp;
    stamp.year = 2024;
    stamp.month = 2;
    stamp.day = 29;
    stamp.hour = 23;
    stamp.minute = 59;
    stamp.second = 58;
    stamp.fraction = 5;
    a = stamp;
    a.flag = 3;
    // Text put in the source on purpose, to show that assignment leaves the target's own empty
    // text as it was.
    std::strcpy(a.text, "left over");
    DB_DATETIME b;
    b = a;
    EXPECT_EQ(b.stamp.year, 2024);
    EXPECT_EQ(b.stamp.month, 2);
    EXPECT_EQ(b.stamp.day, 29);
    EXPECT_EQ(b.stamp.hour, 23);
    EXPECT_EQ(b.stamp.minute, 59);
    EXPECT_EQ(b.stamp.second, 58);
    EXPECT_EQ(b.stamp.fraction, 5u);
    EXPECT_EQ(b.flag, 3);
    EXPECT_STREQ(b.text, "");

    tagTIMESTAMP_STRUCT back;
    // The fraction must survive printing and parsing as 5, not merely the whole seconds.
    ASSERT_TRUE(zkdbParseTimestamp(zkdbFormatTimestamp(stamp).c_str(), back));
    EXPECT_EQ(back.fraction, 5u);
    EXPECT_EQ(back.second, 58);
}

TEST(ValueCell, NarrowingCastKeepsLow32Bits) {
    // 2^32 + 1 has only bit 0 set in its low half, hence 1; 0xFFFFFFFF has all 32 low bits set,
    // which reads as -1 when signed.
    EXPECT_EQ(zkcast::d<long>((1L << 32) + 1), 1);
    EXPECT_EQ(zkcast::d<long>(-1), -1);
    EXPECT_EQ(zkcast::d<unsigned long>(0xFFFFFFFFUL), -1);
}

namespace {
// The base's own answers, seen through the smallest concrete row.
class BareRow : public ZKDBRowBase {
public:
    int getSerialColNum() override { return -1; }
    std::string getTableName() override { return ""; }
    std::string getPrimaryWhere() override { return ""; }
    std::vector<ZKDBDataTypeBase*> getPrimaryData() override { return {}; }
    void setTableName(std::string) override {}
    // The one column name this row knows; getColumnName of the base must come here for its answer.
    const char* getColumnName_t2(const int&) const override { return "c"; }
    void pushColumnName(const char*) override {}
};
}  // namespace

TEST(RowBase, BaseAnswersAreEmpty) {
    BareRow row;
    EXPECT_EQ(row.getHeaderType(), -1);
    EXPECT_EQ(row.getStructDef(), "");
    EXPECT_EQ(row.searchForeignKey("any"), 0);
    EXPECT_FALSE(row.isGeneratedRow());
    EXPECT_TRUE(row.getData().empty());
    EXPECT_EQ(&(row = row), &row);
    EXPECT_EQ(row.getColumnName(0), "c");
}

TEST(DBValue, ReadsAsANumberWhateverItsKind) {
    const struct {
        zk::db::DBValue value;
        long long integer;
        double real;
    } cases[] = {{7LL, 7, 7.0}, {2.75, 2, 2.75}, {std::string("-1.5"), -1, -1.5}, {zk::db::DBValue(), 0, 0.0}};
    // Integers are cut toward zero, so 2.75 gives 2 and "-1.5" gives -1, not -2; an empty value
    // reads as 0. The doubles can be compared exactly because binary holds 2.75 and 1.5 without
    // rounding.
    for (const auto& c : cases) {
        EXPECT_EQ(zk::db::asInt64(c.value), c.integer) << c.real;
        EXPECT_EQ(zk::db::asDouble(c.value), c.real);
    }
}
