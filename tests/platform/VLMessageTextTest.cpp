// The text form of tagged message records, read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/msg/RuderAdurareMsgs.h"

namespace {

using Args = RuderAdurare::SprellCopyPopulatorArgs;

TEST(VLMessageText, RecordRoundTripsWithNestedRecordsListsAndAwkwardTexts) {
    Args record;
    const std::string awkward = "a;b=\"c\"\\{d}[e],\r\n";
    record.setNumber(Args::kJobId, -(1LL << 40));
    record.setText(Args::kInitArg2, awkward);
    record.setText(Args::kInitArg3, "");
    for (int copyId : {12, 14}) {
        auto entry = std::make_unique<VLMessageBase>(1, 1);
        entry->setNumber(Args::kCopyId, copyId);
        record.addToList(Args::kDestCopiesToBatch, std::move(entry));
    }
    auto nested = std::make_unique<VLMessageBase>(3, 4);
    nested->setText({2, 2}, "inner");
    nested->addToList({2, 3}, std::make_unique<VLMessageBase>(5, 6));
    record.setRecord(Args::kOpType, std::move(nested));
    record.addToList({1, 9}, std::make_unique<VLMessageBase>(7, 7));
    std::string text;
    ASSERT_EQ(record.serialize(text), 0);

    Args back;
    ASSERT_EQ(back.unserialize(text), 0);
    EXPECT_EQ(*back.number(Args::kJobId), -(1LL << 40));
    EXPECT_EQ(*back.text(Args::kInitArg2), awkward);
    EXPECT_EQ(*back.text(Args::kInitArg3), "");
    const auto* copies = back.list(Args::kDestCopiesToBatch);
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_EQ(*(*copies)[1]->number(Args::kCopyId), 14);
    EXPECT_EQ(back.record(Args::kOpType)->messageType(), (VLMessageBase::FieldId{3, 4}));
    std::string again;
    back.serialize(again);
    EXPECT_EQ(again, text);
}

TEST(VLMessageText, TextsThatAreNotARecordOfTheTypeAreRefused) {
    Args record;
    record.setNumber(Args::kJobId, 5);
    std::string otherType;
    RuderAdurare::UnageJobInfo().serialize(otherType);
    for (const std::string& bad :
         {std::string(""), std::string("{10.129|"), otherType, std::string("{10.129|1.1=5}"),
          std::string("{10.129|1.1=5;}x"), std::string("{10.129|1.1=\"open;}"), std::string("{10.129|1.1=[{1.1|},;}"),
          std::string("{10.129|1.1=-;}"), std::string("{10.129|1=5;}"),
          std::string("{10.129|1.1=99999999999999999999;}")}) {
        EXPECT_EQ(record.unserialize(bad), -1) << bad;
        EXPECT_EQ(*record.number(Args::kJobId), 5) << bad;
    }
}

}  // namespace
