// Moving a subclient through the subclient-properties request: the catalogue
// says whether and where it moves, the request carries the subclient and the
// policy in the slot of the policy kind, and the reply becomes the status.
#include <optional>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/msg/SubclientPropertiesMsgs.h"
#include "tests/service/policyupdates/reassociate/ReassociateFixture.h"

namespace reassociate {
namespace {

// A reply record with no entity list at all. The move reads it as success, so tests that only need
// an accepted request script this one.
constexpr const char* kEmptyReply = "<r type=\"30.677\"/>";
// Record kind 30.676 packed into one integer, the first number in the high 16 bits: 30 * 65536 +
// 676 = 1966756. It has to agree with the type attribute of the request's outermost record.
constexpr int kRequestTag = (30 << 16) | 676;

// Builds a reply whose list holds one entity per code, in the given order, with the text "msg
// <code>" so that a test can tell which entity a message came from. With no codes the list element
// is still there but empty, which is a different input from kEmptyReply.
std::string replyWithCodes(std::initializer_list<long long> codes) {
    std::string entities;
    for (long long code : codes)
        entities += "<r type=\"30.678\"><n f=\"6.6\">" + std::to_string(code) + "</n><t f=\"2.2\">msg " +
                    std::to_string(code) + "</t></r>";
    return "<r type=\"30.677\"><l f=\"1.1\">" + entities + "</l></r>";
}

// The recorded request as its record; fails the test when it does not read.
struct SentRequest {
    // An empty optional means that the field, or a record on the way to it, was not in the
    // request. That keeps an absent policy slot apart from one sent with the value 0.
    std::optional<long long> dataPolicy, logPolicy, subclientId, updateFlag;
    std::string subclientName;
    // Stays 0 both when the list is missing and when it is empty.
    size_t entities = 0;
};

// Takes a null record and answers with an empty optional, so callers can pass the result of a
// record look-up straight in without testing it first.
std::optional<long long> numberOf(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const long long* value = record ? record->number(field) : nullptr;
    return value ? std::optional<long long>(*value) : std::nullopt;
}

// Parses a recorded request back through the message classes and flattens the fields the tests
// compare. The checks are EXPECT and not ASSERT because a fatal assertion needs a function
// returning void; after a failed parse the rest still runs and leaves the missing fields empty.
SentRequest readSent(const XMLHandler::Request& sent) {
    App::UpdateSubClientPropertiesRequest request;
    EXPECT_EQ(request.unserializeXml(sent.xml), 0) << sent.xml;
    EXPECT_EQ(sent.tagId, kRequestTag);
    EXPECT_EQ(sent.handlerParam, 1);
    SentRequest out;
    out.updateFlag = numberOf(&request, App::UpdateSubClientPropertiesRequest::kUpdateFlag);
    const VLMessageBase* properties = request.record(App::UpdateSubClientPropertiesRequest::kProperties);
    // Each level is looked up only if the one above it was found, so an incomplete request ends in
    // empty optionals and not in a null dereference.
    const VLMessageBase* common =
        properties ? properties->record(App::SubClientProperties::kCommonProperties) : nullptr;
    const VLMessageBase* device = common ? common->record(App::CommonProperties::kStorageDevice) : nullptr;
    if (device) {
        // Both policy slots hold the same kind of record and differ just in their field of the
        // storage device. Reading both lets a test prove that the other slot was left out.
        out.dataPolicy = numberOf(device->record(App::StorageDevice::kDataBackupStoragePolicy),
                                  ZkEntities::StoragePolicyEntity::kStoragePolicyId);
        out.logPolicy = numberOf(device->record(App::StorageDevice::kLogBackupStoragePolicy),
                                 ZkEntities::StoragePolicyEntity::kStoragePolicyId);
    }
    const VLMessageBase* entities = request.record(App::UpdateSubClientPropertiesRequest::kEntities);
    const auto* list = entities ? entities->list(App::AssociatedEntities::kEntities) : nullptr;
    // front() needs a non-empty list. Only the first entity is read, so callers compare the count
    // with 1 to be sure that no further subclient is in the request.
    if (list && !list->empty()) {
        out.entities = list->size();
        out.subclientId = numberOf(list->front().get(), ZkEntities::GenericEntity::kSubclientId);
        const std::string* name = list->front()->text(ZkEntities::GenericEntity::kSubclientName);
        if (name) out.subclientName = *name;
    }
    return out;
}

using SubclientPolicyMove = ReassociateTest;

// Kind 4 compares the new policy with the log policy and fills the log slot; kind 0 does the same
// with the data policy and slot. Kind 7 fills the data slot but is sent even when both policies
// are already 20. The call without a transaction argument is the one that goes through the request
// handler; the overload with it writes directly.
TEST_F(SubclientPolicyMove, ThePolicyKindDecidesTheSkipAndTheSlotOfTheNewPolicy) {
    const struct Case {
        const char* what;
        int data, log, kind;
        bool sent;
        // Has a meaning only when a request is sent; the loop leaves a skipped case before reading
        // it.
        bool logSlot;
    } cases[] = {
        {"data kind, already on the data policy", 20, 10, 0, false, false},
        {"log kind, already on the log policy", 10, 20, 4, false, false},
        {"log kind, on it only for data", 20, 10, 4, true, true},
        {"another kind is never skipped", 20, 20, 7, true, false},
        {"data kind, on another policy", 10, 10, 0, true, false},
    };
    for (const Case& c : cases) {
        // Drops the requests of the previous case, so the count below is this case's own.
        XMLHandler::reset();
        capture.clear();
        sql("UPDATE APP_Application SET dataArchGrpID = " + std::to_string(c.data) +
            ", logArchGrpID = " + std::to_string(c.log) + " WHERE id = 500");
        // A skipped case gets no reply. Should a request go out after all, it would fail with -1
        // and show in the status as well as in the count.
        if (c.sent) XMLHandler::scriptReply({0, kEmptyReply, ""});
        EXPECT_EQ(hx.reassociateStoragePolicyForSubClient(20, 2, 500, c.kind), 0) << c.what;
        const auto requests = XMLHandler::requests();
        // Has to be fatal, because requests[0] is read below.
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u) << c.what;
        EXPECT_EQ(capture.contains("Performing Reassociation"), c.sent) << c.what;
        if (!c.sent) continue;
        const SentRequest sent = readSent(requests[0]);
        EXPECT_EQ(sent.dataPolicy, c.logSlot ? std::nullopt : std::optional<long long>(20)) << c.what;
        EXPECT_EQ(sent.logPolicy, c.logSlot ? std::optional<long long>(20) : std::nullopt) << c.what;
        EXPECT_EQ(sent.entities, 1u) << c.what;
        EXPECT_EQ(sent.subclientId, 500) << c.what;
        EXPECT_EQ(sent.subclientName, kSubclientName) << c.what;
        EXPECT_EQ(sent.updateFlag, 1) << c.what;
        // The handler knows the request only by its numbers: record kinds and field pairs.
        EXPECT_EQ(requests[0].xml,
                  "<r type=\"30.676\"><r f=\"1.1\" type=\"30.27\"><r f=\"8.11\" type=\"30.110\">"
                  "<r f=\"3.3\" type=\"30.211\"><r f=\"" + std::string(c.logSlot ? "3.3" : "1.1") +
                      "\" type=\"18.19\"><n f=\"0.0\">20</n></r></r></r></r>"
                      "<r f=\"2.2\" type=\"30.290\"><l f=\"1.1\"><r type=\"18.46\"><n f=\"5.11\">500</n>"
                      "<t f=\"6.12\">sc \"x\" &lt;y&gt;</t></r></l></r><n f=\"5.8\">1</n></r>")
            << c.what;
    }
    // This and the log line below look at the last case, since every round sets the policies anew
    // and clears the capture. That case must therefore remain one that is sent and starts from
    // 10/10.
    EXPECT_EQ(policies(), "10/10") << "the request handler writes, not the move";
    EXPECT_TRUE(capture.contains(
        "Performing Reassociation of subclient [client(client \"A\" <B>): type(SAP HANA): backupset(bs7): "
        "subclient(sc \"x\" <y>) (ID: 500)], from SP: [old \"p\" <10> (ID: 10)], To SP: [new 'q' & <20> (ID: 20)]"));
}

// The status is settled in stages: first the handler's own result, then whether the reply parses,
// then the code of the first entity. Only a positive code there counts as an error: {5, 0} gives
// 5, while {0, 7} and {-3} both give 0.
TEST_F(SubclientPolicyMove, TheReplyBecomesTheStatus) {
    const struct Case {
        const char* what;
        // Empty means that no reply is scripted, which the move sees as an unreachable handler.
        std::optional<XMLHandler::Reply> reply;
        int status;
        // Null stands for success, where no line containing "Failed" may be logged.
        const char* line;
    } cases[] = {
        {"no handler reachable", std::nullopt, -1,
         "Failed to update storage policy [20] for quadrelId [2] and subclient [500]. error[-1], message [No XML "
         "request handler is reachable.]"},
        {"the handler fails", XMLHandler::Reply{9, "", "busy"}, 9,
         "Failed to update storage policy [20] for quadrelId [2] and subclient [500]. error[9], message [busy]"},
        {"a reply that does not read", XMLHandler::Reply{0, "<r type=", ""}, -1,
         "Failed to format response XML message for update storage policy [20] for quadrelId [2] and subclient "
         "[500]. error[-1]."},
        {"an error code in the first entity", XMLHandler::Reply{0, replyWithCodes({5, 0}), ""}, 5,
         "Failed to update storage policy [20] for quadrelId [2] and subclient [500]. error[5], message [msg 5]"},
        {"code 0 in the first entity, whatever follows", XMLHandler::Reply{0, replyWithCodes({0, 7}), ""}, 0, nullptr},
        {"a negative code", XMLHandler::Reply{0, replyWithCodes({-3}), ""}, 0, nullptr},
        {"an empty list", XMLHandler::Reply{0, replyWithCodes({}), ""}, 0, nullptr},
        {"no list", XMLHandler::Reply{0, kEmptyReply, ""}, 0, nullptr},
    };
    for (const Case& c : cases) {
        XMLHandler::reset();
        capture.clear();
        if (c.reply) XMLHandler::scriptReply(*c.reply);
        // The subclient needs no resetting between cases: the scripted handler writes nothing, so
        // it remains on policy 10 and no round is skipped as already moved.
        EXPECT_EQ(hx.reassociateStoragePolicyForSubClient(20, 2, 500, 0), c.status) << c.what;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.what;
        }
        if (!c.line) {
            EXPECT_FALSE(capture.contains("Failed")) << c.what;
        }
    }
}

// Policy 99 has no row in archGroup. The failed name look-up is logged and leaves the name empty,
// hence "[ (ID: 99)]", but the id is still sent.
TEST_F(SubclientPolicyMove, AMissingNewPolicyStillMovesWithoutItsName) {
    XMLHandler::scriptReply({0, kEmptyReply, ""});
    EXPECT_EQ(hx.reassociateStoragePolicyForSubClient(99, 2, 500, 0), 0);
    EXPECT_TRUE(capture.contains("Error retrieving agroup [99]: "));
    EXPECT_TRUE(capture.contains("To SP: [ (ID: 99)]"));
    ASSERT_EQ(XMLHandler::requests().size(), 1u);
    EXPECT_EQ(readSent(XMLHandler::requests()[0]).dataPolicy, 99);

    // So does a subclient whose old policy is gone.
    sql("UPDATE APP_Application SET dataArchGrpID = 98 WHERE id = 500");
    XMLHandler::scriptReply({0, kEmptyReply, ""});
    EXPECT_EQ(hx.reassociateStoragePolicyForSubClient(20, 2, 500, 0), 0);
    EXPECT_TRUE(capture.contains("Error retrieving agroup [98]: "));
    // The handler was not reset, so the first request is still recorded and the one of interest is
    // at index 1.
    ASSERT_EQ(XMLHandler::requests().size(), 2u);
    EXPECT_EQ(readSent(XMLHandler::requests()[1]).dataPolicy, 20);
}

// Passing the transaction argument, even as null, picks the direct overload; leaving it out picks
// the request. Both must give up at the look-up, before anything is sent or written.
TEST_F(SubclientPolicyMove, ASubclientThatCannotBeLookedUpIsNotMovedOnEitherRoad) {
    for (bool direct : {false, true}) {
        // Subclient 500 exists and fails through the hook with 3. Subclient 999 has no row, needs
        // no hook and ends in error 100. The caller gets status 2 for both; the look-up's own code
        // appears just in the log line.
        const struct Case { int appId, hookCode, error; } cases[] = {{500, 3, 3}, {999, 0, 100}};
        for (const Case& c : cases) {
            capture.clear();
            // The hook covers one look-up, so it is armed again for each road.
            if (c.hookCode) ApplicationId::failNextLookup(c.hookCode);
            const int status = direct ? hx.reassociateStoragePolicyForSubClient(20, 2, c.appId, 0, nullptr)
                                      : hx.reassociateStoragePolicyForSubClient(20, 2, c.appId, 0);
            EXPECT_EQ(status, 2) << direct << c.appId;
            EXPECT_TRUE(capture.contains("Failed to look up quadrelId [2] and subclient [" + std::to_string(c.appId) +
                                         "] information. error[" + std::to_string(c.error) + "]"))
                << direct << c.appId;
        }
    }
    EXPECT_TRUE(XMLHandler::requests().empty());
    EXPECT_EQ(policies(), "10/10");
}

// The subclient's current property "Storage Policy" ("Log Storage Policy" for
// kind 4) names the policy it has to be on.
TEST_F(SubclientPolicyMove, TheCatalogueCallsForTheMoveThatThePropertiesName) {
    const struct Case {
        const char* what;
        const char* property;  // name=value, or null for none
        int clientId, kind;
        // The policy to move to, or 0 for no move. The boolean result must agree with it, being
        // true exactly when this is above 0.
        int wanted;
    } cases[] = {
        {"no property", nullptr, 5, 0, 0},
        {"the data property names policy 20", "Storage Policy=20", 5, 0, 20},
        {"another kind than 4 reads the data property", "Storage Policy=20", 5, 7, 20},
        {"the data property names the current policy", "Storage Policy=10", 5, 0, 0},
        {"a policy that does not exist", "Storage Policy=99", 5, 0, 0},
        {"not a number", "Storage Policy=20x", 5, 0, 0},
        {"a subclient of another client", "Storage Policy=20", 6, 0, 0},
        {"the log property for kind 4", "Log Storage Policy=30", 5, 4, 30},
        {"the log property names the current log policy", "Log Storage Policy=20", 5, 4, 0},
        {"the log property is not the data kind's", "Log Storage Policy=30", 5, 0, 0},
    };
    // Ahead of the subclient's current property: its modified one and another
    // subclient's, both naming policy 40. The subclient keeps its data on
    // policy 10 and its logs on policy 20; subclient 499 of the same client is
    // on policies 20 and 30 already.
    sql("UPDATE APP_Application SET logArchGrpID = 20 WHERE id = 500;"
        "INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID, logArchGrpID) VALUES (499, 5, 22, 20, 30)");
    for (const Case& c : cases) {
        sql("DELETE FROM APP_SubClientProp");
        if (c.property) {
            const std::string property = c.property;
            const size_t eq = property.find('=');
            const std::string name = property.substr(0, eq);
            // For "Storage Policy=20" this stores 40 for subclient 500 with a modified time, 40
            // for subclient 501, and last 20 for subclient 500 with modified 0. A query that
            // ignored the modified column or the subclient could pick up a 40 and miss the
            // expected 20.
            sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES (500, '" + name +
                "', '40', 1700000000), (501, '" + name + "', '40', 0), (500, '" + name + "', '" +
                property.substr(eq + 1) + "', 0)");
        }
        // Starts at -1, a value no case expects, so a 0 afterwards proves that the call wrote its
        // output even when it found no move.
        int wanted = -1;
        EXPECT_EQ(hx.isStoragePolicyNeedUpdateForSubclient(c.clientId, 500, c.kind, wanted), c.wanted > 0) << c.what;
        EXPECT_EQ(wanted, c.wanted) << c.what;
    }
    // A property without a value names no policy.
    sql("DELETE FROM APP_SubClientProp; INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified)"
        " VALUES (500, 'Storage Policy', NULL, 0)");
    int wanted = -1;
    EXPECT_FALSE(hx.isStoragePolicyNeedUpdateForSubclient(5, 500, 0, wanted));
    EXPECT_EQ(wanted, 0);
}

// The check supplies the target and the move's status is handed back unchanged. The target is
// reported even when the move fails, so a caller has to look at the status to know whether it took
// place.
TEST_F(SubclientPolicyMove, CheckAndMoveMovesOnlyWhenTheCatalogueCallsForIt) {
    sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Storage Policy', '20')");
    XMLHandler::scriptReply({0, kEmptyReply, ""});
    int target = -1;
    EXPECT_EQ(hx.tryStoragePolicyUpdateForSubclient(5, 500, 2, 0, target), 0);
    EXPECT_EQ(target, 20);
    EXPECT_TRUE(capture.contains("Reassociate subclient [500] to new storage policy id [20] succeeded."));
    ASSERT_EQ(XMLHandler::requests().size(), 1u);
    EXPECT_EQ(readSent(XMLHandler::requests()[0]).dataPolicy, 20);

    // The first move succeeded but left the catalogue row on policy 10, so the check calls for the
    // same move again and the second request can be answered with code 12.
    XMLHandler::scriptReply({0, replyWithCodes({12}), ""});
    EXPECT_EQ(hx.tryStoragePolicyUpdateForSubclient(5, 500, 2, 0, target), 12);
    EXPECT_EQ(target, 20);
    EXPECT_TRUE(capture.contains("Reassociate subclient [500] to new storage policy id [20] return error."));
}

// A procedure body that succeeds and yields one row: retVal 0, meaning no move, next to policy 20.
// The real query is not needed to get this contradictory pair.
int noMoveButAPolicy(zk::db::ProcCall& call) {
    call.yield({0LL, 20LL});
    return 0;
}

TEST_F(SubclientPolicyMove, NoMoveWhenTheCatalogueSaysNoOrFails) {
    // replaceProcedure hands back the body it displaced, which must be kept in order to restore
    // it.
    const zk::db::ProcBody own =
        zk::db::replaceProcedure("ArchGroupIsStoragePolicyNeedUpdateForSubclient", &noMoveButAPolicy);
    int target = -1;
    EXPECT_EQ(hx.tryStoragePolicyUpdateForSubclient(5, 500, 2, 0, target), 0);
    // Restored before the second half, which needs the procedure's own body. The check in between
    // is an EXPECT, so a failure there does not return early and skip this step.
    zk::db::replaceProcedure("ArchGroupIsStoragePolicyNeedUpdateForSubclient", own);
    EXPECT_EQ(target, 0) << "retVal 0 moves nowhere, whatever policy the row names";
    EXPECT_TRUE(capture.contains("No need to update storage policy for current client [5], appId [500]."));

    capture.clear();
    // Now the property does ask for policy 20, so the missing move below comes from the injected
    // failure and not from the data.
    sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (500, 'Storage Policy', '20')");
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchGroupIsStoragePolicyNeedUpdateForSubclient");
    // A failed check is logged and then treated like a "no": the call returns 0 with target 0, and
    // a caller cannot tell the two apart by the status.
    EXPECT_EQ(hx.tryStoragePolicyUpdateForSubclient(5, 500, 2, 0, target), 0);
    EXPECT_EQ(target, 0);
    EXPECT_TRUE(capture.contains(
        "Failed to run ArchGroupIsStoragePolicyNeedUpdateForSubclient clientId [5], subclientId [500]. error["));
    EXPECT_TRUE(capture.contains("No need to update storage policy for current client [5], appId [500]."));
    // Covers both halves, as the handler is not reset between them.
    EXPECT_TRUE(XMLHandler::requests().empty());
}

}  // namespace
}  // namespace reassociate
