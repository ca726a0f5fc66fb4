#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/dispatch/MessageBinding.h"
#include "frame/dispatch/MessageTable.h"

namespace {

const MessageTable& table() { return messageTable(); }

TEST(MessageTable, HoldsTheProtocolsCodes) {
    const auto& rows = table().rows;
    ASSERT_EQ(rows.size(), 173u);
    int own = 0, chunk = 0;
    for (const MessageRow& row : rows) {
        if (row.code >= 0x0D000001 && row.code <= 0x0D000205) ++own;
        if ((row.code & 0xFFFF0000) == 0x20000000) ++chunk;
    }
    EXPECT_EQ(own, 169);
    EXPECT_EQ(chunk, 4);
    for (uint64_t code : {0x20000368ull, 0x2000036Aull, 0x20000445ull, 0x20000454ull})
        EXPECT_NE(table().find(code), nullptr) << std::hex << code;
    // Reply codes sent as requests are unknown codes.
    for (uint64_t code : {0x0D000002ull, 0x0D0001F4ull, 0x20000453ull, 0x0D000000ull, 0x0D000206ull})
        EXPECT_EQ(table().find(code), nullptr) << std::hex << code;
}

TEST(MessageTable, TwentySevenRequestsAnswerAnotherCodeThanTheNext) {
    const std::map<uint64_t, uint64_t> others = {
        {0x0D000121, 0x0D00001A}, {0x0D00017F, 0x0D00001A}, {0x0D000197, 0x0D00001A}, {0x0D000124, 0x0D0000A2},
        {0x0D000184, 0x0D0000A2}, {0x0D000198, 0x0D0000A2}, {0x0D000196, 0x0D0000ED}, {0x0D00019B, 0x0D00016F},
        {0x0D0001A6, 0x0D000102}, {0x0D0001C1, 0x0D0000DD}, {0x0D00013B, 0x0D00005B}, {0x0D0000B9, 0x0D000026},
        {0x0D0001C6, 0x0D000026}, {0x0D0000C1, 0x0D00007D}, {0x0D0000CE, 0x0D000084}, {0x0D0000CF, 0x0D000084},
        {0x0D0000D0, 0x0D00006C}, {0x0D0000D3, 0x0D00006C}, {0x0D0000D1, 0x0D000086}, {0x0D0000D2, 0x0D00008C},
        {0x0D000047, 0x0D000012}, {0x0D000051, 0x0D00004B}, {0x0D00011C, 0x0D00011B}, {0x2000036A, 0x20000369},
        {0x20000445, 0x20000453}, {0x20000454, 0x20000453}, {0x0D0001CB, 0x0D0001F4},
    };
    ASSERT_EQ(others.size(), 27u);
    int nextCode = 0;
    for (const MessageRow& row : table().rows) {
        auto it = others.find(row.code);
        if (it == others.end()) {
            EXPECT_EQ(row.replyCode, row.code + 1) << std::hex << row.code;
            ++nextCode;
        } else {
            EXPECT_EQ(row.replyCode, it->second) << std::hex << row.code;
        }
    }
    EXPECT_EQ(nextCode, 146);
}

TEST(MessageTable, TimingNames) {
    EXPECT_STREQ(table().find(0x0D000001)->timingName, "ZKA_ALLOC_AFILEID_REQ");
    EXPECT_STREQ(table().find(0x0D0001BD)->timingName, "ZKA_CREATE_ARCHIVEFILE_REQ110");
    EXPECT_STREQ(table().find(0x0D000175)->timingName, "ZKA_GET_ARCHFILELIST_FOR_JOB_LIST_RESP");
    EXPECT_EQ(table().find(0x0D000122)->timingName, nullptr);
    EXPECT_STREQ(table().find(0x0D000177)->timingName, table().find(0x0D000187)->timingName);
    EXPECT_STRNE(table().find(0x0D000177)->handler, table().find(0x0D000187)->handler);

    std::set<std::string> names;
    for (const MessageRow& row : table().rows)
        if (row.timingName) names.insert(row.timingName);
    EXPECT_EQ(names.size(), 171u);  // 0x0D000122 has none; 0x0D000177 and 0x0D000187 share one
}

TEST(MessageTable, HandlerAreasAndArguments) {
    std::map<int, int> perArea;
    std::map<HandlerArgument, int> perKind;
    for (const MessageRow& row : table().rows) {
        ++perArea[row.subsystem];
        ++perKind[row.argument];
        if (row.argument == HandlerArgument::None) {
            EXPECT_EQ(row.requestSize, 0u);
        }
        if (row.argument == HandlerArgument::Arguments || row.argument == HandlerArgument::Inline) {
            EXPECT_NE(row.requestSize, kSizeFromBinding) << std::hex << row.code;
        }
    }
    const std::map<int, int> areas = {{4, 5}, {7, 9}, {8, 23}, {9, 18}, {10, 27}, {11, 34}, {13, 35}, {17, 6}, {23, 16}};
    EXPECT_EQ(perArea, areas);
    EXPECT_EQ(perKind[HandlerArgument::Arguments], 18);
    EXPECT_EQ(perKind[HandlerArgument::None], 3);
    EXPECT_EQ(perKind[HandlerArgument::Inline], 2);
    EXPECT_EQ(table().find(0x0D000043)->requestSize, 16u);
    EXPECT_EQ(table().find(0x0D000011)->requestSize, 48u);
    EXPECT_EQ(table().find(0x0D0000C1)->requestSize, 12u);

    // Replies without data and blocks that the handler lays out.
    for (uint64_t code : {0x0D0000B1ull, 0x0D0000B3ull, 0x0D0000B7ull, 0x0D0001C4ull})
        EXPECT_EQ(table().find(code)->replyRecord, nullptr);
    EXPECT_STREQ(table().find(0x0D000122)->replyRecord, "(block)");
}

// What the service areas bind is checked against the table as the library
// loads: every code once, on its row's reply code and request size.
TEST(MessageBindings, AreasBindEachCodeOnceAsItsRowSays) {
    const auto faults = messageBindings().check(table());
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    std::set<uint64_t> served;
    for (const MessageRow& row : table().rows)
        if (messageBindings().find(row.code)) served.insert(row.code);
    const std::set<uint64_t> built = {0x0D0000C1, 0x0D0000D6, 0x0D0000D8, 0x0D00012D, 0x0D00015C, 0x0D00015E,
                                      0x0D000199,  // job and cycle look-ups
                                      0x0D000099, 0x0D0000B5, 0x0D0000EA, 0x0D000142, 0x0D000146, 0x0D000148,
                                      0x0D000158, 0x0D000173, 0x0D0001AB,  // copy information and list messages
                                      0x0D000001, 0x0D000005, 0x0D000009, 0x0D00000F, 0x0D000011, 0x0D00001B,
                                      0x0D000023, 0x0D000027, 0x0D000029, 0x0D00002B, 0x0D00002F, 0x0D000031,
                                      0x0D000043, 0x0D000047, 0x0D00004A, 0x0D00004C, 0x0D00004E, 0x0D000051,
                                      0x0D000054, 0x0D00005A, 0x0D00005D, 0x0D00005F, 0x0D000061, 0x0D000075,
                                      0x0D000078, 0x0D000087, 0x0D000089, 0x0D000097, 0x0D00009B, 0x0D0000A3,
                                      0x0D0000AF, 0x0D0000B1, 0x0D0000B3, 0x0D0000B7, 0x0D0000B9, 0x0D0000BA,
                                      0x0D0000BC, 0x0D0000BE, 0x0D0000C4, 0x0D0000C6, 0x0D0000C8, 0x0D0000D4,
                                      0x0D0000A7, 0x0D0000D0, 0x0D0000D1, 0x0D0000D2, 0x0D0000D3,  // restore chains
                                      0x0D0000DE, 0x0D0000E0, 0x0D0000E2, 0x0D0000E4, 0x0D0000E6, 0x0D0000EC,
                                      0x0D0000EE, 0x0D0000F0, 0x0D0000F2, 0x0D0000F4, 0x0D0000F6, 0x0D0000F8,
                                      0x0D0000FA, 0x0D0000FC, 0x0D000101, 0x0D000106, 0x0D00010A, 0x0D00010C,
                                      0x0D000110, 0x0D000112, 0x0D000114, 0x0D000116, 0x0D00011D, 0x0D00011F,
                                      0x0D000121, 0x0D000124, 0x0D000125, 0x0D00013B, 0x0D00013E, 0x0D000140,
                                      0x0D000144, 0x0D00014A, 0x0D00014E, 0x0D000152, 0x0D000154, 0x0D00015A,
                                      0x0D000160, 0x0D000164, 0x0D000168, 0x0D00016C, 0x0D00016E, 0x0D00017B,
                                      0x0D000131, 0x0D000137, 0x0D000175, 0x0D0001A2, 0x0D0001A7,  // job listings
                                      0x0D00017D, 0x0D00017F, 0x0D000180, 0x0D000182, 0x0D000184, 0x0D000185,
                                      0x0D000194, 0x0D000196, 0x0D000197, 0x0D000198, 0x0D00019B, 0x0D0001A4,
                                      0x0D0001A6, 0x0D0001AD, 0x0D0001AF, 0x0D0001B3, 0x0D0001BB, 0x0D0001BD,
                                      0x0D0001BF, 0x0D0001C2, 0x0D0001C4, 0x0D0001C6, 0x0D0001F5, 0x0D0001F7,
                                      0x0D0001F9, 0x0D000201, 0x0D000203, 0x0D000205, 0x20000368, 0x2000036A,
                                      0x0D000080, 0x0D0000CE, 0x0D0000CF, 0x0D00011A, 0x0D00011C, 0x0D000118,
                                      0x0D0000DC, 0x0D0001C1, 0x0D0001FD,
                                      0x0D000162, 0x0D000179,  // dedup recovery statistics
                                      0x0D000122, 0x0D000133, 0x0D000166, 0x0D00016A,  // silo archiving
                                      0x0D00013C, 0x0D000177, 0x0D00019C, 0x0D0001B1, 0x0D000187,  // indexing progress reports
                                      0x0D00010E, 0x0D000150, 0x0D000189, 0x0D0001B5, 0x0D0001B7, 0x0D0001B9,
                                      0x0D0001FB,  // content-indexing queries, analytics, cloud snapshots
                                      0x0D0001C9, 0x0D0001CB,  // snapshot-to-media checks
                                      0x0D00019E, 0x0D0001A0,  // secondary-copy content indexing
                                      0x20000445, 0x20000454};
    EXPECT_EQ(served, built);
}

void noHandler(ArchiveManagerHX&, const MessageRow&, void*) {}

TEST(MessageBindings, FaultsNameTheCode) {
    MessageBindings bindings;
    bindings.bind({0x0D000001, 0x0D000002, 8, &noHandler});
    bindings.bind({0x0D000001, 0x0D000002, 8, &noHandler});      // twice
    bindings.bind({0x0D000009, 0x0D000002, 8, &noHandler});      // another row's reply code
    bindings.bind({0x0D000027, 0x0D000028, 8, &noHandler});      // the row reads four fields
    bindings.bind({0x0D00002B, 0x0D00002C, 8, &noHandler});      // the row reads nothing
    bindings.bind({0x0D000002, 0x0D000003, 8, &noHandler});      // a reply code, not a request
    bindings.bind({0x0D000031, 0x0D000032, 8, nullptr});         // no invoker
    const std::vector<std::string> expected = {
        "code 0x0d000001 is bound twice",
        "code 0x0d000002 is bound but the message table has no row for it",
        "code 0x0d000009 is bound with reply code 0x0d000002, its row's is 0x0d00000a",
        "code 0x0d000027 is bound with request size 8, its row reads 32",
        "code 0x0d00002b reads no request but is bound with a request size",
        "code 0x0d000031 is bound without an invoker",
    };
    EXPECT_EQ(bindings.check(table()), expected);
    // The first binding of a code is the one served.
    EXPECT_EQ(bindings.find(0x0D000009)->replyCode, 0x0D000002u);
    EXPECT_EQ(bindings.find(0x0D00004C), nullptr);
}

}  // namespace
