// The text form of tagged message records, read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/msg/RuderAdurareMsgs.h"

namespace {

using Args = RuderAdurare::SprellCopyPopulatorArgs;

// Plain fields of a record of the populator arguments' kind.
constexpr VLMessageBase::FieldId kNumber{1, 1}, kText{1, 3}, kEmptyText{1, 4}, kRecord{1, 6}, kRecords{1, 2},
    kEntryNumber{1, 1};

// Writes a record, reads it into a second one and writes that again. Fields are addressed by a
// pair of numbers, and kNumber and kEntryNumber may share the pair 1,1 because they sit in
// different records.
TEST(VLMessageText, RecordRoundTripsWithNestedRecordsListsAndAwkwardTexts) {
    Args record;
    // Holds the separators, quotes, backslash, brackets and line ends that the text form itself
    // uses, so the writer has to escape them for the reader to find the true end of the text.
    const std::string awkward = "a;b=\"c\"\\{d}[e],\r\n";
    // Equals -1099511627776, which a 32-bit path would lose.
    record.setNumber(kNumber, -(1LL << 40));
    record.setText(kText, awkward);
    // A field set to an empty text must come back as present, not as absent; the pointer is
    // dereferenced below.
    record.setText(kEmptyText, "");
    for (int copyId : {12, 14}) {
        auto entry = std::make_unique<VLMessageBase>(1, 1);
        entry->setNumber(kEntryNumber, copyId);
        // The list takes ownership of the entry and keeps the order of adding, so the entry with
        // 14 is found at index 1.
        record.addToList(kRecords, std::move(entry));
    }
    auto nested = std::make_unique<VLMessageBase>(3, 4);
    nested->setText({2, 2}, "inner");
    // Puts a list inside a nested record, and in it a record without fields, so depth and
    // emptiness are tested together.
    nested->addToList({2, 3}, std::make_unique<VLMessageBase>(5, 6));
    record.setRecord(kRecord, std::move(nested));
    record.addToList({1, 9}, std::make_unique<VLMessageBase>(7, 7));
    std::string text;
    ASSERT_EQ(record.serialize(text), 0);

    Args back;
    ASSERT_EQ(back.unserialize(text), 0);
    EXPECT_EQ(*back.number(kNumber), -(1LL << 40));
    EXPECT_EQ(*back.text(kText), awkward);
    EXPECT_EQ(*back.text(kEmptyText), "");
    const auto* copies = back.list(kRecords);
    // Asserted, not expected, because the lines below dereference the pointer.
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_EQ(*(*copies)[1]->number(kEntryNumber), 14);
    // A nested record brings its own type pair back from the text, since the reader has no other
    // source for it.
    EXPECT_EQ(back.record(kRecord)->messageType(), (VLMessageBase::FieldId{3, 4}));
    std::string again;
    // Equal second output also covers what is not compared one by one above, such as the inner
    // text and the list at 1,9.
    back.serialize(again);
    EXPECT_EQ(again, text);
}

TEST(VLMessageText, TextsThatAreNotARecordOfTheTypeAreRefused) {
    Args record;
    // Known content that must survive the refused reads below: parsing may not touch the record
    // until the whole text has proved good.
    record.setNumber(kNumber, 5);
    std::string otherType;
    // Well formed, but of another record type, so only the type check can refuse it.
    RuderAdurare::UnageJobInfo().serialize(otherType);
    // The texts fail for different reasons: cut short, followed by extra characters, a missing
    // separator, half a field number or an unclosed quote. Others are well formed but too large:
    // twenty nines exceed 64 bits, and 4294967296 is 2^32, more than a list entry of type int can
    // hold, as is its negative.
    for (const std::string& bad :
         {std::string(""), std::string("{10.129|"), otherType, std::string("{10.129|1.1=5}"),
          std::string("{10.129|1.1=5;}x"), std::string("{10.129|1.1=\"open;}"), std::string("{10.129|1.1=[{1.1|},;}"),
          std::string("{10.129|1.1=-;}"), std::string("{10.129|1=5;}"),
          std::string("{10.129|1.1=99999999999999999999;}"), std::string("{10.129|2.2@1=<1,>;}"),
          std::string("{10.129|2.2=<1>;}"), std::string("{10.129|2.2=<4294967296,>;}"),
          std::string("{10.129|2.2=<-4294967296,>;}"), std::string("{10.129|1.=5;}"), std::string("{|1.1=5;}"),
          std::string("{10.129|1.1\"x\";}"), std::string("{10.129|1.1=\"a\\"), std::string("{10.129|1.1=[{1.1|}];}"),
          std::string("{10.129|1.1={x};}"), std::string("{10.129|1.1={1.1|2.2=;}")}) {
        EXPECT_EQ(record.unserialize(bad), -1) << bad;
        const long long* kept = record.number(kNumber);
        EXPECT_TRUE(kept && *kept == 5) << bad;
    }
}

// Fields set with check values, of each kind, in both text forms: each reads
// back with its own check values and as absent with any other (or none).
TEST(VLMessageText, TaggedFieldsKeepTheirCheckValuesThroughBothForms) {
    constexpr int kRecordCheck = 171133172;
    struct Case {
        const char* kind;
        int index, tag, fieldCheck;
    };
    // Index, tag and field check repeat those used in the calls below; a row that did not match
    // would make the mismatch checks pass without testing anything.
    const Case cases[] = {{"int64", 1, 1, 14249897}, {"empty list", 2, 2, 13975299}, {"list", 3, 3, 1405963},
                          {"text", 4, 13, 2869018}};
    Args record;
    record.setint64(1, 1, -(1LL << 40), kRecordCheck, 14249897);
    // The last argument creates the list when it is absent, which is how a tagged but empty list
    // gets into the record.
    record.getlistint(2, 2, kRecordCheck, 13975299, true);
    // The repeated 20 and the negative entry show that order, duplicates and sign are kept.
    record.setlistint(3, 3, {20, -1, 20}, kRecordCheck, 1405963);
    record.setstring(4, 13, "<a;b=\"c\">", kRecordCheck, 2869018);
    using Form = int (VLMessageBase::*)(std::string&) const;
    using Reader = int (VLMessageBase::*)(const std::string&);
    // Pairs of member pointers, a writer with its reader, so that the text and XML forms go
    // through the same checks.
    const std::pair<Form, Reader> forms[] = {{&VLMessageBase::serialize, &VLMessageBase::unserialize},
                                             {&VLMessageBase::serializeXml, &VLMessageBase::unserializeXml}};
    for (const auto& [write, read] : forms) {
        std::string text;
        ASSERT_EQ((record.*write)(text), 0);
        Args back;
        ASSERT_EQ((back.*read)(text), 0) << text;
        EXPECT_EQ(*back.getint64(1, 1, kRecordCheck, 14249897), -(1LL << 40));
        EXPECT_EQ(*back.getlistint(2, 2, kRecordCheck, 13975299), Args::IntList{});
        EXPECT_EQ(*back.getlistint(3, 3, kRecordCheck, 1405963), (Args::IntList{20, -1, 20}));
        EXPECT_EQ(*back.getstring(4, 13, kRecordCheck, 2869018), "<a;b=\"c\">");
        for (const Case& c : cases) {
            // Shifts one check value by one while the other stays right. Trying the three getters
            // on each field shows that none of them lets a mismatch through.
            const bool otherRecord = back.getint64(c.index, c.tag, kRecordCheck + 1, c.fieldCheck) ||
                                     back.getlistint(c.index, c.tag, kRecordCheck + 1, c.fieldCheck) ||
                                     back.getstring(c.index, c.tag, kRecordCheck + 1, c.fieldCheck);
            const bool otherField = back.getint64(c.index, c.tag, kRecordCheck, c.fieldCheck + 1) ||
                                    back.getlistint(c.index, c.tag, kRecordCheck, c.fieldCheck + 1) ||
                                    back.getstring(c.index, c.tag, kRecordCheck, c.fieldCheck + 1);
            EXPECT_FALSE(otherRecord || otherField) << c.kind << " " << text;
            // A plain field with that index and tag, and a plain read of a tagged field, carry no check values.
            Args plain;
            // Same index and tag, but set without check values, so a tagged read must not find it
            // even when the kind matches.
            plain.setNumber({c.index, c.tag}, 1);
            EXPECT_EQ(plain.getint64(c.index, c.tag, kRecordCheck, c.fieldCheck), nullptr) << c.kind;
        }
        // With create, an absent list is made with the check values; a field set with others is not replaced.
        EXPECT_NE(back.getlistint(5, 5, kRecordCheck, 1, true), nullptr);
        // The field exists with check 1405963 but is asked for with 1. Create does not override
        // that, so the result is null.
        EXPECT_EQ(back.getlistint(3, 3, kRecordCheck, 1, true), nullptr);
        // Still three entries, so the refused create did not empty the existing list.
        EXPECT_EQ(back.getlistint(3, 3, kRecordCheck, 1405963)->size(), 3u);
    }
}

}  // namespace
