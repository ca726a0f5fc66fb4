#pragma once
// The KMIP 1.2 request messages of the client tool (one batch item each)
// and what it reads from their replies.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "keys/kmipclient/Ttlv.h"

namespace kmip {

// One attribute of a managed object: its name and its typed value (tagged Attribute Value).
struct Attribute {
    std::string name;
    Item value;
};

Item createPayload(uint32_t algorithm, int32_t length, const std::vector<Attribute>& attributes);
Item getPayload(const std::string& uid);
Item activatePayload(const std::string& uid);
Item revokePayload(const std::string& uid);
Item attributePayload(const std::string& uid, const Attribute& attribute);  // Add Attribute and Modify Attribute
Item queryOperationsPayload();

// A request message carrying one operation with its payload.
Item requestMessage(uint32_t operation, Item payload);

struct Reply {
    bool succeeded = false;
    uint32_t reason = 0;    // the result reason of a failure
    std::string message;    // the server's result message, when it sent one
    Item payload;           // the response payload of a success (empty structure when none came)
};

// Reads the one batch item of a response message; false with a reason when the message is not one.
bool readReply(const Item& message, Reply& reply, std::string& error);

// The Unique Identifier of a reply's payload; false when there is none.
bool uidOf(const Item& payload, std::string& uid);
// The raw bytes of a Get reply's symmetric key; false with a reason when it holds none in the clear.
bool keyMaterialOf(const Item& payload, std::string& key, std::string& error);
// The operations that a Query reply lists.
std::set<uint32_t> operationsOf(const Item& payload);

}  // namespace kmip
