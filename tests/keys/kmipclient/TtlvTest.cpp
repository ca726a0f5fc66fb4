// Encoding and decoding of KMIP's tag-type-length-value items; replies come
// from a network peer, so every malformed form must be refused, never read past.
#include "keys/kmipclient/Ttlv.h"

#include <gtest/gtest.h>

namespace kmip {
namespace {

// Builds a string from byte values given as ints, so that values above 0x7F can be listed without
// narrowing errors and zero bytes are kept, where a plain string literal would end at the first
// one.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

// An item is three bytes of tag, one of type, four of big-endian length, then the value filled
// with zeros to a multiple of eight. The length leaves the filling out: the integer says 4 and has
// four zeros after it, and "Hello World" says 0x0B and has five.
TEST(Ttlv, EncodesAsThePublishedExamples) {
    EXPECT_EQ(encode(Item::integer(0x420020, 8)),
              bytes({0x42, 0x00, 0x20, 0x02, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 0}));
    EXPECT_EQ(encode(Item::text(0x420020, "Hello World")),
              bytes({0x42, 0x00, 0x20, 0x07, 0, 0, 0, 0x0B, 'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o', 'r', 'l', 'd', 0, 0,
                     0, 0, 0}));
    // A structure's length does count its children's headers and padding: 8 bytes of header, 4 of
    // value and 4 of filling make 0x10.
    EXPECT_EQ(encode(Item::structure(0x420020, {Item::enumeration(0x420004, 0xFF)})),
              bytes({0x42, 0x00, 0x20, 0x01, 0, 0, 0, 0x10, 0x42, 0x00, 0x04, 0x05, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0, 0, 0,
                     0}));
}

TEST(Ttlv, EveryTypeSurvivesARoundTrip) {
    const Item boolean = Item::numeric(0x420006, ItemType::Boolean, 1);
    const Item longInteger = Item::numeric(0x420007, ItemType::LongInteger, -5000000000LL);
    const Item interval = Item::numeric(0x420008, ItemType::Interval, 86400);
    const Item big = Item::textual(0x420009, ItemType::BigInteger, std::string(8, '\x7f'));
    // The values sit at the edges of their types. The enumeration has its top bit set and must
    // come back as a positive number, while the integer -7 must keep its sign. The byte string is
    // built with an explicit length of 3, because its first byte is zero and the literal would
    // otherwise give an empty string. The empty text has a header and no value at all.
    const Item original = Item::structure(
        0x420001, {Item::integer(0x420002, -7), Item::enumeration(0x420003, 0x80000001u),
                   Item::dateTime(0x420004, 1700000000), Item::byteString(0x420005, std::string("\0\xff\x10", 3)),
                   boolean, longInteger, interval, big, Item::text(0x42000A, ""),
                   Item::structure(0x42000B, {Item::text(0x42000C, "nested")})});
    Item decoded;
    std::string error;
    ASSERT_TRUE(decode(encode(original), decoded, error)) << error;
    // Comparing the two encodings also covers the items that have no check of their own below,
    // such as the date, the interval and the big integer.
    EXPECT_EQ(encode(decoded), encode(original));
    ASSERT_EQ(decoded.children.size(), original.children.size());
    EXPECT_EQ(decoded.children[0].number, -7);
    EXPECT_EQ(decoded.children[1].number, 0x80000001LL);
    EXPECT_EQ(decoded.children[3].bytes, std::string("\0\xff\x10", 3));
    EXPECT_EQ(decoded.children[5].number, -5000000000LL);
    EXPECT_EQ(decoded.find(0x42000B)->find(0x42000C)->bytes, "nested");
    EXPECT_EQ(decoded.find(0x4200FF), nullptr);
}

TEST(Ttlv, MalformedInputIsRefused) {
    const std::string integer = encode(Item::integer(0x420002, 1));
    const std::string text = encode(Item::text(0x420003, "abc"));
    Item nested = Item::text(0x420004, "x");
    // The loop runs kMaxDepth + 1 times, so the text ends up inside one structure more than the
    // bound.
    for (int level = 0; level <= kMaxDepth; ++level) nested = Item::structure(0x420001, {nested});
    const std::string deep = encode(nested);
    std::string overrun = encode(Item::structure(0x420001, {Item::integer(0x420002, 1)}));
    // Byte 7 is the lowest byte of the length. The true value is 16; with 8 the structure ends
    // right after its child's header, although the child's value is still there in the buffer.
    overrun[7] = 8;  // the structure claims half of its child
    std::string wrongSize = integer;
    // The buffer really holds eight bytes after the header, so a check against the end of the data
    // passes and the refusal has to come from the fixed size of the type.
    wrongSize[7] = 8;  // an integer of 8 bytes
    std::string unknownType = integer;
    unknownType[3] = 0x0B;
    // The header claims 0x00100000, that is 1,048,576 bytes of value. The string is the 8 header
    // bytes and kMaxMessageSize zeros, so the whole message is 8 bytes over the bound.
    std::string huge = bytes({0x42, 0, 1, 0x08, 0x00, 0x10, 0x00, 0x00}) + std::string(kMaxMessageSize, '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header cut short", integer.substr(0, 7)},
        {"value cut short", integer.substr(0, 12)},
        {"padding missing", text.substr(0, 11)},
        {"length past the end", text.substr(0, 8) + "abc"},
        {"child overruns its structure", overrun},
        {"fixed-size item of the wrong length", wrongSize},
        {"unknown type", unknownType},
        {"bytes after the item", integer + integer},
        {"nesting too deep", deep},
        {"larger than the bound", huge},
    };
    // Item and error are new for every case, so an error text left by the case before cannot
    // satisfy the second check.
    for (const auto& [name, data] : cases) {
        Item item;
        std::string error;
        EXPECT_FALSE(decode(data, item, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(Ttlv, BoundsAreSixteenNestedStructuresAndOneMebibyte) {
    // The text in the middle does not count as a level: sixteen structures around it are accepted
    // and seventeen are refused.
    for (int structures : {16, 17}) {
        Item nested = Item::text(0x420004, "x");
        for (int level = 0; level < structures; ++level) nested = Item::structure(0x420001, {nested});
        Item item;
        std::string error;
        EXPECT_EQ(decode(encode(nested), item, error), structures == 16) << structures << ": " << error;
    }
    constexpr size_t kMebibyte = size_t{1} << 20;
    for (size_t size : {kMebibyte, kMebibyte + 8}) {
        // The header takes 8 bytes and the value's length is a multiple of eight, so nothing is
        // padded and the message has exactly the wanted size: 1,048,568 bytes of value give
        // 1,048,576. Encoded sizes grow in steps of eight, which makes the second size the
        // smallest one over the bound.
        const std::string message = encode(Item::byteString(0x420001, std::string(size - 8, 'k')));
        ASSERT_EQ(message.size(), size);
        Item item;
        std::string error;
        EXPECT_EQ(decode(message, item, error), size == kMebibyte) << size << ": " << error;
    }
}

}  // namespace
}  // namespace kmip
