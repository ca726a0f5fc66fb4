// The client tool's operations against a scripted KMIP server: which
// requests go out in which order, and the answer made of the replies.
#include "keys/kmipclient/KmipClient.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "keys/kmipclient/KmipProtocol.h"

namespace kmip {
namespace {

// What the server answers to an operation: success with a payload, or a failure reason.
struct Scripted {
    uint32_t reason = 0;
    std::vector<Item> payload;
};

class KmipClientOperations : public ::testing::Test {
protected:
    Exchange server() {
        return [this](const std::string& request, std::string& reply, std::string& error) {
            Item message;
            if (!decode(request, message, error)) return false;
            const Item* batch = message.find(tag::BatchItem);
            const uint32_t op = static_cast<uint32_t>(batch->find(tag::Operation)->number);
            requests.push_back(op);
            payloads.push_back(*batch->find(tag::RequestPayload));
            headers.push_back(*message.find(tag::RequestHeader));
            // A missing attribute is refused as Item Not Found (0x01).
            if (op == operation::ModifyAttribute && modifyMisses) return reply = response(op, {0x01, {}}), true;
            const auto found = script.find(op);
            reply = response(op, found == script.end() ? Scripted{} : found->second);
            return true;
        };
    }
    static std::string response(uint32_t op, const Scripted& scripted) {
        std::vector<Item> batch = {Item::enumeration(tag::Operation, op),
                                   Item::enumeration(tag::ResultStatus, scripted.reason == 0 ? 0 : 1)};
        if (scripted.reason != 0) {
            batch.push_back(Item::enumeration(tag::ResultReason, scripted.reason));
            batch.push_back(Item::text(0x42007D, "refused by the script"));  // Result Message, as servers send it
        }
        batch.push_back(Item::structure(tag::ResponsePayload, scripted.payload));
        return encode(Item::structure(tag::ResponseMessage,
                                      {Item::structure(tag::ResponseHeader, {Item::integer(tag::BatchCount, 1)}),
                                       Item::structure(tag::BatchItem, batch)}));
    }
    static Item symmetricKey(const std::string& material) {
        return Item::structure(
            tag::SymmetricKey,
            {Item::structure(tag::KeyBlock, {Item::enumeration(tag::KeyFormatType, kKeyFormatRaw),
                                             Item::structure(tag::KeyValue, {Item::byteString(tag::KeyMaterial, material)})})});
    }
    void serve(std::vector<uint32_t> listed) {
        std::vector<Item> operations;
        for (uint32_t op : listed) operations.push_back(Item::enumeration(tag::Operation, op));
        script[operation::Query] = {0, operations};
        // Object type 0x02: a symmetric key, as servers name it.
        script[operation::Create] = {0, {Item::enumeration(tag::ObjectType, 0x02),
                                         Item::text(tag::UniqueIdentifier, "uid-7")}};
        script[operation::Get] = {0, {Item::enumeration(tag::ObjectType, 0x02),
                                      Item::text(tag::UniqueIdentifier, "uid-7"), symmetricKey(std::string("\x00\xff\x10", 3))}};
    }
    static Attribute text(const std::string& name, const std::string& value) {
        return {name, Item::text(tag::AttributeValue, value)};
    }
    static Attribute date(const std::string& name, int64_t value) {
        return {name, Item::dateTime(tag::AttributeValue, value)};
    }
    Answer run(const std::function<Answer(KmipClient&)>& operation) {
        KmipClient client(server(), log);
        return answerOf([&] { return operation(client); }, log);
    }

    std::map<uint32_t, Scripted> script;
    bool modifyMisses = false;
    std::vector<uint32_t> requests;
    std::vector<Item> payloads;
    std::vector<Item> headers;
    ToolLog log{"", "kmip1", true};
};

// The requests a server sees, by KMIP's operation numbers: Create 0x01, Get 0x0A, Add Attribute 0x0D,
// Modify Attribute 0x0E, Activate 0x12, Query 0x18.
// A new key has no attributes to modify: they are added, even where the server could modify.
TEST_F(KmipClientOperations, CreateMakesAnActiveKeyWithItsAttributes) {
    serve({operation::Create, operation::Get, operation::AddAttribute, operation::ModifyAttribute, operation::Activate,
           operation::Query});
    const Answer answer = run([](KmipClient& client) {
        return client.create(3, 128, {text("x-QuenbryQuadrel", "LocalCS"), date("Activation Date", 1700000000)});
    });
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.text, "uid-7 00ff10");
    EXPECT_EQ(requests, (std::vector<uint32_t>{0x01, 0x18, 0x0D, 0x12, 0x0A}));
    const Item* created = payloads[0].find(tag::TemplateAttribute);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->children.size(), 3u);  // algorithm, length and usage only
    EXPECT_EQ(created->children[0].find(tag::AttributeValue)->number, 0x03);
    EXPECT_EQ(created->children[1].find(tag::AttributeValue)->number, 128);
    EXPECT_EQ(created->children[2].find(tag::AttributeValue)->number, 0x3C);  // Encrypt, Decrypt, Wrap, Unwrap
    EXPECT_EQ(payloads[1].find(tag::QueryFunction)->number, 0x01);  // Query Operations
    EXPECT_EQ(payloads[2].find(tag::Attribute)->find(tag::AttributeName)->bytes, "x-QuenbryQuadrel");

    // An activation date still to come is an attribute like any other.
    requests.clear();
    run([](KmipClient& client) { return client.create(3, 128, {date("Activation Date", std::time(nullptr) + 3600)}); });
    EXPECT_EQ(requests, (std::vector<uint32_t>{0x01, 0x18, 0x0D, 0x0A}));
}

TEST_F(KmipClientOperations, GetModifiesAttributesOrAddsThoseTheKeyLacks) {
    serve({operation::Get, operation::AddAttribute, operation::ModifyAttribute, operation::Query});
    const std::vector<Attribute> stamp = {date("x-LastRetrieveTimestamp", 1700000000)};
    Answer answer = run([&](KmipClient& client) { return client.get("uid-7", stamp); });
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.text, "00ff10");
    EXPECT_EQ(requests, (std::vector<uint32_t>{0x0A, 0x18, 0x0E}));

    requests.clear();
    modifyMisses = true;
    answer = run([&](KmipClient& client) { return client.get("uid-7", stamp); });
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(requests, (std::vector<uint32_t>{0x0A, 0x18, 0x0E, 0x0D}));

    // A server without attribute operations still serves the key; the attribute is not kept.
    requests.clear();
    serve({operation::Get, operation::Query});
    answer = run([&](KmipClient& client) { return client.get("uid-7", stamp); });
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(requests, (std::vector<uint32_t>{0x0A, 0x18}));
}

TEST_F(KmipClientOperations, RevokeSaysTheKeyWasSuperseded) {
    serve({});
    const Answer answer = run([](KmipClient& client) { return client.revoke("uid-7"); });
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answerLine(answer), "ErrorCode=0\n");
    EXPECT_EQ(payloads[0].find(tag::RevocationReason)->find(tag::RevocationReasonCode)->number, 0x05);  // Superseded
    const Item* version = headers[0].find(tag::ProtocolVersion);  // every request speaks KMIP 1.2
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->find(tag::ProtocolVersionMajor)->number, 1);
    EXPECT_EQ(version->find(tag::ProtocolVersionMinor)->number, 2);
}

TEST_F(KmipClientOperations, FailuresAnswerWithTheirCode) {
    struct Case {
        const char* name;
        std::function<void(std::map<uint32_t, Scripted>&)> arrange;  // changes the script
        int cipherType;
        int code;  // the server's reason, or the tool's own code as the log shows it
        const char* says;
    };
    const Case cases[] = {
        {"server refuses", [](auto& script) { script[operation::Create] = {7, {}}; }, 3, 7,
         "Create refused: refused by the script"},
        {"key wrapped",
         [](auto& script) {
             Item key = symmetricKey("k");
             key.children[0].children.push_back(Item::structure(0x420046, {}));  // Key Wrapping Data
             script[operation::Get] = {0, {Item::enumeration(tag::ObjectType, 0x02), key}};
         },
         3, 1003, "the key is not in the clear"},
        {"uid with a blank",
         [](auto& script) { script[operation::Create] = {0, {Item::text(tag::UniqueIdentifier, "uid 7")}}; }, 3, 1003,
         "holds blanks"},
        {"no KMIP algorithm", [](auto&) {}, 4, 1001, "has no KMIP algorithm"},
    };
    for (const Case& c : cases) {
        serve({});
        requests.clear();
        c.arrange(script);
        const int cipherType = c.cipherType;
        const Answer answer = run([cipherType](KmipClient& client) { return client.create(cipherType, 128, {}); });
        EXPECT_EQ(answer.code, c.code) << c.name;
        EXPECT_NE(answer.text.find(c.says), std::string::npos) << c.name << ": " << answer.text;
    }
    EXPECT_TRUE(requests.empty());  // the last case asked the server nothing

    KmipClient unreachable([](const std::string&, std::string&, std::string& error) { return error = "down", false; }, log);
    EXPECT_EQ(answerOf([&] { return unreachable.revoke("u"); }, log).code, 1002);
    // Replies that are no response with a result: cut short, without a result status, or one of the wrong type.
    const std::string malformed[] = {
        std::string("\x42\x00", 2),
        encode(Item::structure(tag::ResponseMessage,
                               {Item::structure(tag::BatchItem, {Item::enumeration(tag::Operation, operation::Revoke)})})),
        encode(Item::structure(tag::ResponseMessage, {Item::structure(tag::BatchItem, {Item::text(tag::ResultStatus, "")})})),
    };
    for (const std::string& bytes : malformed) {
        KmipClient garbled([&bytes](const std::string&, std::string& reply, std::string&) { return reply = bytes, true; },
                           log);
        EXPECT_EQ(answerOf([&] { return garbled.revoke("u"); }, log).code, 1003) << bytes.size() << " bytes";
    }
    // A refusal without a reason answers General Failure.
    KmipClient reasonless(
        [](const std::string&, std::string& reply, std::string&) {
            reply = encode(Item::structure(
                tag::ResponseMessage,
                {Item::structure(tag::ResponseHeader, {Item::integer(tag::BatchCount, 1)}),
                 Item::structure(tag::BatchItem, {Item::enumeration(tag::Operation, operation::Revoke),
                                                  Item::enumeration(tag::ResultStatus, 1)})}));
            return true;
        },
        log);
    EXPECT_EQ(answerOf([&] { return reasonless.revoke("u"); }, log).code, 0x100);
    EXPECT_EQ(answerLine({7, "Create refused: no\nmore"}), "ErrorCode=7 Create refused: no more\n");
}

}  // namespace
}  // namespace kmip
