/*
 * Runs each of the tool's operations as a series of KMIP round trips. Every request passes through
 * call, which encodes it, hands it to the exchange function, decodes the reply and throws a
 * ToolError on failure; answerOf turns that error into the answer to print. The server's operation
 * list is fetched when first needed and kept for the client's lifetime. Steps already done on the
 * server are not undone when a later one fails.
 */
#include "keys/kmipclient/KmipClient.h"

#include <ctime>
#include <map>

#include "keys/kmipclient/ClientOptions.h"
#include "keys/kmipclient/KmipProtocol.h"

namespace kmip {

namespace {

// Names for error texts. call looks them up with at(), which throws std::out_of_range for a
// missing entry, and answerOf doesn't catch that: an operation needs its entry here before it can
// be sent.
const std::map<uint32_t, const char*> kOperationNames = {
    {operation::Create, "Create"},           {operation::Get, "Get"},
    {operation::AddAttribute, "Add Attribute"}, {operation::ModifyAttribute, "Modify Attribute"},
    {operation::Activate, "Activate"},       {operation::Revoke, "Revoke"},
    {operation::Query, "Query"},
};

// Two lower-case digits per byte, high half first: 0x0A becomes "0a". The unsigned type keeps
// bytes from 0x80 up from giving a negative index.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) text += {digits[byte >> 4], digits[byte & 0x0F]};
    return text;
}

// True for a date at or before the current second. A future date is left to be stored as an
// ordinary attribute.
bool activatesNow(const Attribute& attribute) {
    return attribute.name == "Activation Date" && attribute.value.type == ItemType::DateTime &&
           attribute.value.number <= std::time(nullptr);
}

}  // namespace

// Failures fall into three layers with their own codes: no exchange, an unreadable reply, and a
// refusal by the server. Only the last can be handed back to the caller, by passing mustSucceed as
// false.
Reply KmipClient::call(uint32_t operation, Item payload, bool mustSucceed) {
    const std::string name = kOperationNames.at(operation);
    std::string reply, error;
    if (!exchange(encode(requestMessage(operation, std::move(payload))), reply, error))
        throw ToolError{code::kConnection, name + ": " + error};
    Item message;
    Reply result;
    if (!decode(reply, message, error) || !readReply(message, result, error))
        throw ToolError{code::kProtocol, name + ": " + error};
    if (!result.succeeded && mustSucceed)
        throw ToolError{static_cast<int>(result.reason), name + " refused: " + result.message};
    return result;
}

const std::set<uint32_t>& KmipClient::serverOperations() {
    // The flag is set after the call returns, so a Query that throws is sent again next time,
    // while an empty list counts as an answer.
    if (!queried) operations = operationsOf(call(operation::Query, queryOperationsPayload()).payload);
    queried = true;
    return operations;
}

std::string KmipClient::keyOf(const std::string& uid) {
    std::string key, error;
    if (!keyMaterialOf(call(operation::Get, getPayload(uid)).payload, key, error))
        throw ToolError{code::kProtocol, "Get of key [" + uid + "]: " + error};
    // The log gets only the size, never the key: 32 bytes are logged as 256 bits.
    log.write("got key [" + uid + "] of " + std::to_string(key.size() * 8) + " bits");
    return key;
}

void KmipClient::writeAttributes(const std::string& uid, const std::vector<Attribute>& attributes, bool replace) {
    for (const Attribute& attribute : attributes) {
        // Asking inside the loop means that no Query is sent when there are no attributes to
        // write.
        const bool canModify = replace && serverOperations().count(operation::ModifyAttribute) != 0;
        const bool canAdd = serverOperations().count(operation::AddAttribute) != 0;
        if (canModify) {
            const Reply reply = call(operation::ModifyAttribute, attributePayload(uid, attribute), false);
            if (reply.succeeded) {
                log.write("modified attribute [" + attribute.name + "] of key [" + uid + "]");
                continue;
            }
            // ItemNotFound is taken to mean that the key has no such attribute yet, so control
            // goes on to Add Attribute below. Other refusals end the operation, as does this one
            // when the server can't add.
            if (reply.reason != reason::ItemNotFound || !canAdd)
                throw ToolError{static_cast<int>(reply.reason), "Modify Attribute refused: " + reply.message};
        }
        if (!canAdd) {
            log.write("the server offers no way to write attribute [" + attribute.name + "]: not kept");
            continue;
        }
        call(operation::AddAttribute, attributePayload(uid, attribute));
        log.write("added attribute [" + attribute.name + "] to key [" + uid + "]");
    }
}

Answer KmipClient::create(int cipherType, int length, const std::vector<Attribute>& attributes) {
    uint32_t algorithm = 0;
    if (!kmipAlgorithm(cipherType, algorithm))
        throw ToolError{code::kUsage, "cipher type " + std::to_string(cipherType) + " has no KMIP algorithm"};
    log.write("creating a key of cipher type [" + std::to_string(cipherType) + "] length [" + std::to_string(length) + "]");
    std::string uid;
    if (!uidOf(call(operation::Create, createPayload(algorithm, length, {})).payload, uid))
        throw ToolError{code::kProtocol, "Create: the reply names no key"};
    // The answer separates UID and key with a blank, so a UID holding one could not be told apart
    // from the key.
    if (uid.find_first_of(" \t\r\n") != std::string::npos)
        throw ToolError{code::kProtocol, "Create: the key's UID [" + uid + "] holds blanks"};
    log.write("created key [" + uid + "]");
    std::vector<Attribute> described;
    bool activate = false;
    // An activation date that has been reached is taken out of the list and carried out as an
    // Activate operation instead of being written.
    for (const Attribute& attribute : attributes) {
        if (activatesNow(attribute))
            activate = true;
        else
            described.push_back(attribute);
    }
    writeAttributes(uid, described, false);
    // Activation follows the attribute writes, so a refused attribute leaves the key created but
    // not activated.
    if (activate) {
        call(operation::Activate, activatePayload(uid));
        log.write("activated key [" + uid + "]");
    }
    // The Create reply is read only for its UID; the key bytes come from a separate Get.
    return {0, uid + " " + hex(keyOf(uid))};
}

// The key is read before the attributes are written, but a refused write throws, and the answer
// then holds the failure and no key.
Answer KmipClient::get(const std::string& uid, const std::vector<Attribute>& attributes) {
    log.write("getting key [" + uid + "]");
    const std::string key = keyOf(uid);
    writeAttributes(uid, attributes, true);
    return {0, hex(key)};
}

Answer KmipClient::revoke(const std::string& uid) {
    log.write("revoking key [" + uid + "]");
    call(operation::Revoke, revokePayload(uid));
    log.write("revoked key [" + uid + "]");
    return {0, ""};
}

Answer answerOf(const std::function<Answer()>& operation, ToolLog& log) {
    try {
        return operation();
    } catch (const ToolError& error) {
        log.write("failed (" + std::to_string(error.code) + "): " + error.message);
        return {error.code, error.message};
    }
}

std::string answerLine(const Answer& answer) {
    std::string line = "ErrorCode=" + std::to_string(answer.code);
    if (!answer.text.empty()) line += " " + answer.text;
    // Server messages may contain line breaks; blanks replace them so that the answer stays on one
    // line. An answer of code 0 without text prints as "ErrorCode=0".
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line + "\n";
}

}  // namespace kmip
