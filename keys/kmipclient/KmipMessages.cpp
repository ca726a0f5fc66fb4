/*
 * Builds the item trees of the KMIP requests and picks the needed fields out of decoded replies. A
 * payload function makes the operation's part, and requestMessage wraps it with the header. On the
 * way back readReply reduces a response to a Reply, whose payload then goes to uidOf,
 * keyMaterialOf or operationsOf. Replies come from the network, so the readers check that an item
 * is present before using it, and report failure instead of throwing.
 */
#include "keys/kmipclient/KmipMessages.h"

#include "keys/kmipclient/KmipProtocol.h"

namespace kmip {

namespace {

Item uidItem(const std::string& uid) { return Item::text(tag::UniqueIdentifier, uid); }

// Works on a copy of the value and sets its tag, so an attribute is encoded properly whatever tag
// its maker gave it.
Item attributeItem(const Attribute& attribute) {
    Item value = attribute.value;
    value.tag = tag::AttributeValue;
    return Item::structure(tag::Attribute, {Item::text(tag::AttributeName, attribute.name), std::move(value)});
}

Item templateAttributeItem(const std::vector<Attribute>& attributes) {
    std::vector<Item> items;
    for (const Attribute& attribute : attributes) items.push_back(attributeItem(attribute));
    return Item::structure(tag::TemplateAttribute, std::move(items));
}

}  // namespace

// The three attributes that define the key come first and the caller's follow in their given
// order. Nothing removes duplicates, so a caller that passes "Cryptographic Length" again would
// send it twice.
Item createPayload(uint32_t algorithm, int32_t length, const std::vector<Attribute>& attributes) {
    std::vector<Attribute> all = {
        {"Cryptographic Algorithm", Item::enumeration(tag::AttributeValue, algorithm)},
        {"Cryptographic Length", Item::integer(tag::AttributeValue, length)},
        {"Cryptographic Usage Mask", Item::integer(tag::AttributeValue, kMasterKeyUsage)},
    };
    all.insert(all.end(), attributes.begin(), attributes.end());
    return Item::structure(tag::RequestPayload, {Item::enumeration(tag::ObjectType, kObjectSymmetricKey),
                                                 templateAttributeItem(all)});
}

// Asks for the raw format explicitly, since keyMaterialOf accepts no other.
Item getPayload(const std::string& uid) {
    return Item::structure(tag::RequestPayload, {uidItem(uid), Item::enumeration(tag::KeyFormatType, kKeyFormatRaw)});
}

Item activatePayload(const std::string& uid) { return Item::structure(tag::RequestPayload, {uidItem(uid)}); }

// The reason code is fixed to superseded, which marks the key as replaced and not as compromised.
Item revokePayload(const std::string& uid) {
    return Item::structure(
        tag::RequestPayload,
        {uidItem(uid), Item::structure(tag::RevocationReason,
                                       {Item::enumeration(tag::RevocationReasonCode, kRevocationSuperseded)})});
}

Item attributePayload(const std::string& uid, const Attribute& attribute) {
    return Item::structure(tag::RequestPayload, {uidItem(uid), attributeItem(attribute)});
}

Item queryOperationsPayload() {
    return Item::structure(tag::RequestPayload, {Item::enumeration(tag::QueryFunction, kQueryOperations)});
}

// The batch count of 1 must match the single batch item appended below. The order of the items
// matters as well: KMIP structures are sequences, with the version first in the header and the
// header first in the message.
Item requestMessage(uint32_t operation, Item payload) {
    Item version = Item::structure(tag::ProtocolVersion, {Item::integer(tag::ProtocolVersionMajor, kProtocolMajor),
                                                          Item::integer(tag::ProtocolVersionMinor, kProtocolMinor)});
    Item header = Item::structure(tag::RequestHeader, {std::move(version), Item::integer(tag::BatchCount, 1)});
    Item batch = Item::structure(tag::BatchItem, {Item::enumeration(tag::Operation, operation), std::move(payload)});
    return Item::structure(tag::RequestMessage, {std::move(header), std::move(batch)});
}

// Returns true for a well-formed refusal too: the result only says that the message could be read,
// and the caller must look at reply.succeeded.
bool readReply(const Item& message, Reply& reply, std::string& error) {
    const Item* batch = message.type == ItemType::Structure && message.tag == tag::ResponseMessage
                            ? message.find(tag::BatchItem)
                            : nullptr;
    // A null batch passes through as a null status, so one test below covers a wrong message type,
    // a missing batch item and a missing status.
    const Item* status = batch != nullptr && batch->type == ItemType::Structure ? batch->find(tag::ResultStatus) : nullptr;
    if (status == nullptr || status->type != ItemType::Enumeration) {
        error = "the reply is not a response message with a result";
        return false;
    }
    // Clears what the caller's object held, so that optional fields absent from this response
    // don't keep old values.
    reply = Reply{};
    reply.succeeded = status->number == kResultSuccess;
    if (const Item* reason = batch->find(tag::ResultReason); reason != nullptr && reason->type == ItemType::Enumeration)
        reply.reason = static_cast<uint32_t>(reason->number);
    if (const Item* text = batch->find(tag::ResultMessage); text != nullptr && text->type == ItemType::TextString)
        reply.message = text->bytes;
    // The reason becomes the number printed after "ErrorCode=", where 0 stands for success. A
    // failure sent without a reason is therefore given GeneralFailure, 0x100, and prints as 256.
    if (!reply.succeeded && reply.reason == 0) reply.reason = reason::GeneralFailure;
    if (const Item* payload = batch->find(tag::ResponsePayload); payload != nullptr && payload->type == ItemType::Structure)
        reply.payload = *payload;
    return true;
}

bool uidOf(const Item& payload, std::string& uid) {
    const Item* item = payload.find(tag::UniqueIdentifier);
    // An empty identifier counts as missing, since later requests could not name the key with it.
    if (item == nullptr || item->type != ItemType::TextString || item->bytes.empty()) return false;
    uid = item->bytes;
    return true;
}

// Descends from Symmetric Key through Key Block and Key Value to Key Material, testing each level
// before the next. The key is assigned only after the last check, so a failure leaves the caller's
// string as it was.
bool keyMaterialOf(const Item& payload, std::string& key, std::string& error) {
    const Item* objectType = payload.find(tag::ObjectType);
    const Item* object = payload.find(tag::SymmetricKey);
    if (objectType == nullptr || objectType->number != kObjectSymmetricKey || object == nullptr) {
        error = "the object is not a symmetric key";
        return false;
    }
    const Item* block = object->find(tag::KeyBlock);
    // Key Wrapping Data means that the key material is itself encrypted or signed under another
    // key, so its bytes must not be passed on as the plain key.
    if (block == nullptr || block->find(tag::KeyWrappingData) != nullptr) {
        error = "the key is not in the clear";
        return false;
    }
    const Item* format = block->find(tag::KeyFormatType);
    const Item* value = block->find(tag::KeyValue);
    const Item* material = value != nullptr ? value->find(tag::KeyMaterial) : nullptr;
    if (format == nullptr || format->number != kKeyFormatRaw || material == nullptr ||
        material->type != ItemType::ByteString || material->bytes.empty()) {
        error = "the key holds no raw key material";
        return false;
    }
    key = material->bytes;
    return true;
}

// Items with other tags are skipped, as a Query reply may carry more than operations. A payload
// without any gives an empty set, which writeAttributes takes as a server that can write no
// attributes.
std::set<uint32_t> operationsOf(const Item& payload) {
    std::set<uint32_t> operations;
    for (const Item& child : payload.children)
        if (child.tag == tag::Operation && child.type == ItemType::Enumeration)
            operations.insert(static_cast<uint32_t>(child.number));
    return operations;
}

}  // namespace kmip
