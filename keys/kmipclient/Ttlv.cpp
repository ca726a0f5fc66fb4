/*
 * Turns an Item tree into KMIP's binary form and back. Encoding builds a structure's value from
 * its children first, because the length has to go out ahead of it. Decoding runs two mutually
 * recursive methods, one for a single item and one for a run of siblings, over the same view by
 * offsets; the first fault stores its reason and unwinds as false through the levels above. Both
 * directions share the padding rule and the table of fixed lengths.
 */
#include "keys/kmipclient/Ttlv.h"

namespace kmip {

namespace {

void putBigEndian(std::string& out, uint64_t value, int bytes) {
    // For 3 bytes the shifts are 16, 8 and 0, so 0x010203 goes out as 01 02 03; bits above the
    // requested width are dropped.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

uint64_t getBigEndian(std::string_view data, size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Rounds up to a multiple of 8 by integer division: 5 gives 12 / 8 * 8 = 8, 8 stays 8 and 0 stays
// 0.
size_t padded(size_t length) { return (length + 7) / 8 * 8; }

// The value length that a type must have; 0 when the type's length varies.
size_t fixedLength(ItemType type) {
    switch (type) {
        case ItemType::Integer:
        case ItemType::Enumeration:
        case ItemType::Interval:
            return 4;
        case ItemType::LongInteger:
        case ItemType::Boolean:
        case ItemType::DateTime:
            return 8;
        default:
            return 0;
    }
}

bool knownType(uint8_t type) { return type >= 0x01 && type <= 0x0A; }

void encodeInto(const Item& item, std::string& out) {
    putBigEndian(out, item.tag, 3);
    out += static_cast<char>(item.type);
    std::string value;
    switch (item.type) {
        case ItemType::Structure:
            for (const Item& child : item.children) encodeInto(child, value);
            break;
        case ItemType::TextString:
        case ItemType::ByteString:
        case ItemType::BigInteger:
            value = item.bytes;
            break;
        default:
            putBigEndian(value, static_cast<uint64_t>(item.number), static_cast<int>(fixedLength(item.type)));
    }
    // The length field holds the size without padding: a 5-byte text announces 5 and is followed
    // by 3 zero bytes. A child's padding does count towards its parent's length, since it is
    // already part of value.
    putBigEndian(out, value.size(), 4);
    out += value;
    out.append(padded(value.size()) - value.size(), '\0');
}

class Decoder {
public:
    explicit Decoder(std::string& error) : error(error) {}

    // Decodes the items of data[at, end) into items; false on the first fault.
    bool items(std::string_view data, size_t at, size_t end, int depth, std::vector<Item>& items) {
        while (at < end) {
            Item item;
            size_t next = 0;
            if (!one(data, at, end, depth, item, next)) return false;
            items.push_back(std::move(item));
            at = next;
        }
        return true;
    }

    bool one(std::string_view data, size_t at, size_t end, int depth, Item& item, size_t& next) {
        // The outermost item has depth 0, so depth 16 is still accepted and 17 refused; this
        // bounds the recursion that a reply can cause.
        if (depth > kMaxDepth) return fail("structures nested too deeply");
        // Callers keep at no greater than end, so the unsigned subtraction cannot wrap; empty
        // input also fails here.
        if (end - at < kHeaderSize) return fail("truncated item header");
        const uint8_t type = static_cast<uint8_t>(data[at + 3]);
        if (!knownType(type)) return fail("unknown item type " + std::to_string(type));
        item.tag = static_cast<uint32_t>(getBigEndian(data, at, 3));
        item.type = static_cast<ItemType>(type);
        const size_t length = getBigEndian(data, at + 4, 4);
        const size_t valueAt = at + kHeaderSize;
        // The padding must be present too: a 5-byte value with only 6 bytes left passes the first
        // test but fails the second, as it needs 8.
        if (length > end - valueAt || padded(length) > end - valueAt) return fail("item longer than its container");
        const size_t fixed = fixedLength(item.type);
        if (fixed != 0 && length != fixed) return fail("wrong length for a fixed-size item");
        next = valueAt + padded(length);
        switch (item.type) {
            case ItemType::Structure:
                // The children get this structure's own end as their limit, so none can reach into
                // a following sibling; a length of 0 gives no children and succeeds.
                return items(data, valueAt, valueAt + length, depth + 1, item.children);
            case ItemType::TextString:
            case ItemType::ByteString:
            case ItemType::BigInteger:
                item.bytes.assign(data.substr(valueAt, length));
                return true;
            case ItemType::Integer:
            case ItemType::Interval:
                // Going through int32_t restores the sign: FF FF FF FF becomes -1, whereas the
                // same bytes in an Enumeration give 4294967295.
                item.number = static_cast<int32_t>(getBigEndian(data, valueAt, 4));
                return true;
            case ItemType::Enumeration:
                item.number = static_cast<uint32_t>(getBigEndian(data, valueAt, 4));
                return true;
            default:
                item.number = static_cast<int64_t>(getBigEndian(data, valueAt, 8));
                return true;
        }
    }

private:
    bool fail(std::string reason) {
        error = std::move(reason);
        return false;
    }
    std::string& error;
};

}  // namespace

Item Item::numeric(uint32_t tag, ItemType type, int64_t value) {
    Item item;
    item.tag = tag;
    item.type = type;
    item.number = value;
    return item;
}

Item Item::textual(uint32_t tag, ItemType type, std::string value) {
    Item item;
    item.tag = tag;
    item.type = type;
    item.bytes = std::move(value);
    return item;
}

Item Item::structure(uint32_t tag, std::vector<Item> children) {
    Item item;
    item.tag = tag;
    // The type is left at its default, which is Structure.
    item.children = std::move(children);
    return item;
}
Item Item::integer(uint32_t tag, int32_t value) { return numeric(tag, ItemType::Integer, value); }
Item Item::enumeration(uint32_t tag, uint32_t value) { return numeric(tag, ItemType::Enumeration, value); }
Item Item::dateTime(uint32_t tag, int64_t secondsSinceEpoch) { return numeric(tag, ItemType::DateTime, secondsSinceEpoch); }
Item Item::text(uint32_t tag, std::string value) { return textual(tag, ItemType::TextString, std::move(value)); }
Item Item::byteString(uint32_t tag, std::string value) { return textual(tag, ItemType::ByteString, std::move(value)); }

const Item* Item::find(uint32_t wanted) const {
    for (const Item& child : children)
        if (child.tag == wanted) return &child;
    return nullptr;
}

std::string encode(const Item& item) {
    std::string out;
    encodeInto(item, out);
    return out;
}

bool decode(std::string_view data, Item& item, std::string& error) {
    if (data.size() > kMaxMessageSize) {
        error = "message larger than " + std::to_string(kMaxMessageSize) + " bytes";
        return false;
    }
    Decoder decoder(error);
    size_t next = 0;
    if (!decoder.one(data, 0, data.size(), 0, item, next)) return false;
    if (next != data.size()) {
        error = "bytes after the message";
        return false;
    }
    return true;
}

// Reads bytes 4 to 7, so the caller must pass a whole header. The result excludes any padding that
// follows the value.
uint32_t announcedLength(std::string_view header) { return static_cast<uint32_t>(getBigEndian(header, 4, 4)); }

}  // namespace kmip
