#pragma once
// KMIP's tag-type-length-value encoding: every item is a 3-byte tag, a type
// byte, a 4-byte big-endian length and its value padded to a multiple of 8
// bytes; a structure's value is its children in order. Replies come from a
// network peer, so decoding checks every length against what is left and
// bounds the message's size and nesting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kmip {

enum class ItemType : uint8_t {
    Structure = 0x01,
    Integer = 0x02,
    LongInteger = 0x03,
    BigInteger = 0x04,
    Enumeration = 0x05,
    Boolean = 0x06,
    TextString = 0x07,
    ByteString = 0x08,
    DateTime = 0x09,
    Interval = 0x0A,
};

struct Item {
    uint32_t tag = 0;
    ItemType type = ItemType::Structure;
    int64_t number = 0;           // Integer, LongInteger, Enumeration, Boolean, DateTime, Interval
    std::string bytes;            // TextString, ByteString, BigInteger
    std::vector<Item> children;   // Structure

    static Item numeric(uint32_t tag, ItemType type, int64_t value);       // the types with a number
    static Item textual(uint32_t tag, ItemType type, std::string value);   // the types with bytes
    static Item structure(uint32_t tag, std::vector<Item> children);
    static Item integer(uint32_t tag, int32_t value);
    static Item enumeration(uint32_t tag, uint32_t value);
    static Item dateTime(uint32_t tag, int64_t secondsSinceEpoch);
    static Item text(uint32_t tag, std::string value);
    static Item byteString(uint32_t tag, std::string value);

    // The first child with the tag, or null.
    const Item* find(uint32_t tag) const;
};

constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxMessageSize = 1 << 20;
constexpr int kMaxDepth = 16;

std::string encode(const Item& item);

// Decodes exactly one item that fills the whole of data; false with a reason
// when the data is not one well-formed item within the bounds above.
bool decode(std::string_view data, Item& item, std::string& error);

// The value length announced by an item's 8-byte header.
uint32_t announcedLength(std::string_view header);

}  // namespace kmip
