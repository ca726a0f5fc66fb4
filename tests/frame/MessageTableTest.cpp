#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/dispatch/MessageTable.h"

namespace {

const MessageTable& table() { return messageTable(); }

// The table is data that the areas' bindings and the dispatcher look up by
// code: every row is found under its own code, and a reply code sent as a
// request finds no row.
TEST(MessageTable, EveryRowIsFoundByItsCodeAndNoReplyCodeIsARequest) {
    for (const MessageRow& row : table().rows) {
        EXPECT_EQ(table().find(row.code), &row) << std::hex << row.code;
        EXPECT_EQ(table().find(row.replyCode), nullptr) << std::hex << row.code << " answers a request code";
    }
    EXPECT_EQ(table().find(0), nullptr);
}

// The dispatcher reads a request by the row's size where the row alone tells:
// a handler that takes nothing reads nothing, one that gets an argument record
// (or is answered inline) names the bytes it reads.
TEST(MessageTable, RowsThatReadNoRecordStateTheirRequestSize) {
    for (const MessageRow& row : table().rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.code);
        if (row.argument == HandlerArgument::None) {
            EXPECT_EQ(row.requestSize, 0u);
        }
        if (row.argument == HandlerArgument::Arguments || row.argument == HandlerArgument::Inline) {
            EXPECT_NE(row.requestSize, kSizeFromBinding);
        }
    }
}

// What the service areas bind is checked against the table as the library
// loads: every code once, on its row's request size, and every row of the
// table served.
TEST(MessageBindings, AreasBindEveryRowOnceAsItSays) {
    for (const std::string& fault : messageBindings().check(table())) ADD_FAILURE() << fault;
    for (const MessageRow& row : table().rows)
        EXPECT_NE(messageBindings().find(row.code), nullptr) << std::hex << row.code << " is not bound";
}

void noHandler(ArchiveManagerHX&, const MessageRow&, void*) {}

TEST(MessageBindings, FaultsNameTheCode) {
    MessageBindings bindings;
    bindings.bind({0x0D000001, 8, &noHandler});
    bindings.bind({0x0D000001, 16, &noHandler});  // twice
    bindings.bind({0x0D000027, 8, &noHandler});   // the row reads four fields
    bindings.bind({0x0D00002B, 8, &noHandler});   // the row reads nothing
    bindings.bind({0x0D000002, 8, &noHandler});   // a reply code, not a request
    bindings.bind({0x0D000031, 8, nullptr});      // no invoker
    const std::vector<std::string> expected = {
        "code 0x0d000001 is bound twice",
        "code 0x0d000002 is bound but the message table has no row for it",
        "code 0x0d000027 is bound with request size 8, its row reads 32",
        "code 0x0d00002b reads no request but is bound with a request size",
        "code 0x0d000031 is bound without an invoker",
    };
    EXPECT_EQ(bindings.check(table()), expected);
    // The first binding of a code is the one served.
    EXPECT_EQ(bindings.find(0x0D000001)->requestSize, 8u);
    EXPECT_EQ(bindings.find(0x0D00004C), nullptr);
}

}  // namespace
