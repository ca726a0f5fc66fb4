// The XML form of tagged message records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/msg/EncKeyProviderMsgs.h"
#include "platform/msg/ICCSGenericMessage.h"

namespace {

using Props = App::EncKeyProviderProperties;

// The user name contains angle brackets, so records nested inside a list must escape their texts
// as well. The id appears in the name, which ties a record read back to the client it came from:
// id 7 gives user<7>.
std::unique_ptr<App::PassphraseClient> client(int id, const std::string& folder) {
    return App::PassphraseClient::make(id, folder, "user<" + std::to_string(id) + ">", "stored");
}

// Compares fields at several depths after reading the XML back, then writes it a second time to
// catch differences in fields not looked at.
TEST(VLMessageXml, RecordRoundTripsWithNestedRecordsListsAndAwkwardTexts) {
    Props record;
    // Markup, quotes, blanks alone, line ends of both kinds and non-ASCII bytes come back exactly.
    const std::string awkward = "a<b>&\"c\"'\r\n\t x\xc3\xa9";
    record.setText(Props::kConfigFile, awkward);
    // XML readers often drop text made of blanks alone; here it must survive, and remain distinct
    // from the empty text in the next field.
    record.setText(Props::kHost, " ");
    record.setText(Props::kRegion, "");
    // Equals -5696000000000, far outside the 32-bit range.
    record.setNumber(Props::kPort, -5696LL * 1000000000LL);
    record.addToList(Props::kPassphraseClients, client(7, "/a"));
    record.addToList(Props::kPassphraseClients, client(9, "/b"));
    std::string xml, again;
    ASSERT_EQ(record.serializeXml(xml), 0);

    Props back;
    ASSERT_EQ(back.unserializeXml(xml), 0);
    EXPECT_EQ(*back.text(Props::kConfigFile), awkward);
    EXPECT_EQ(*back.text(Props::kHost), " ");
    EXPECT_EQ(*back.text(Props::kRegion), "");
    EXPECT_EQ(*back.number(Props::kPort), -5696LL * 1000000000LL);
    const auto* clients = back.list(Props::kPassphraseClients);
    // Stops the test here if the list is missing, before the size and the entries are
    // dereferenced.
    ASSERT_NE(clients, nullptr);
    ASSERT_EQ(clients->size(), 2u);
    EXPECT_EQ((*clients)[1]->messageType(), App::PassphraseClient().messageType());
    const VLMessageBase* entity = (*clients)[1]->record(App::PassphraseClient::kClient);
    // Index 1 is the second client added, so its id is 9; the user name below comes from index 0,
    // the client with id 7.
    EXPECT_EQ(*entity->number(App::ClientEntity::kClientId), 9);
    const VLMessageBase* location = (*clients)[0]->record(App::PassphraseClient::kLocation);
    EXPECT_EQ(*location->record(App::ClientLocation::kCredentials)->text(App::UserCredentials::kUserName), "user<7>");
    ASSERT_EQ(back.serializeXml(again), 0);
    // Identical text requires a stable order of fields as well as equal values.
    EXPECT_EQ(again, xml);
}

TEST(VLMessageXml, TextsThatAreNotARecordOfTheTypeAreRefused) {
    Props record;
    // Must still be readable after each refusal, so a failed read may not clear or partly fill the
    // record.
    record.setText(Props::kHost, "kept");
    std::string otherType;
    // Valid XML of a different record type, refused for its type alone.
    App::AzureCredentialInfo().serializeXml(otherType);
    for (const std::string& bad : {
             // Covers empty and non-XML input, a missing end tag, a wrong root or field element,
             // malformed field numbers, an unreadable check attribute and stray text between
             // elements. A number that is empty, has letters after its digits or exceeds its range
             // is refused too, and the last case hides such an error inside a nested record, so
             // failure there has to reach the outermost call.
             std::string(""), std::string("/etc/archmgr/KMIPServers_SafeNet.cfg"), std::string("<r type=\"30.1635\">"),
             otherType, std::string("<r type=\"30.1635\"><n f=\"1.3\">12x</n></r>"),
             std::string("<r type=\"30.1635\"><i f=\"1.3\">1,x,</i></r>"),
             std::string("<r type=\"30.1635\"><t f=\"1\">x</t></r>"),
             std::string("<r type=\"30.1635\"><q f=\"1.1\">x</q></r>"),
             std::string("<r type=\"30.1635\"><l f=\"1.11\"><t f=\"1.1\">x</t></l></r>"),
             std::string("<r type=\"30.1635\"><r f=\"1.9\">x</r></r>"),
             std::string("<s type=\"30.1635\"></s>"), std::string("<r type=\"30\"></r>"),
             std::string("<r type=\"30.1635\">x</r>"), std::string("<r type=\"30.1635\"><n f=\"1.3\"></n></r>"),
             std::string("<r type=\"30.1635\"><n f=\"1.3\">99999999999999999999</n></r>"),
             std::string("<r type=\"30.1635\"><t f=\"x.1\">x</t></r>"),
             std::string("<r type=\"30.1635\"><t f=\"1.x\">x</t></r>"),
             std::string("<r type=\"30.1635\"><t f=\"1.1\" c=\"x\">x</t></r>"),
             std::string("<r type=\"30.1635\"><i f=\"1.3\">4294967296,</i></r>"),
             std::string("<r type=\"30.1635\"><i f=\"1.3\">-4294967296,</i></r>"),
             std::string("<r type=\"30.1635\"><r f=\"1.9\" type=\"1.1\"><n f=\"1.1\">x</n></r></r>")}) {
        EXPECT_EQ(record.unserializeXml(bad), -1) << bad;
        const std::string* kept = record.text(Props::kHost);
        EXPECT_TRUE(kept && *kept == "kept") << bad;
    }
}

TEST(VLMessageXml, CopiesAreDeep) {
    App::AzureCredentialInfo first;
    first.setText(App::AzureCredentialInfo::kKeyVaultName, "vault");
    App::AzureCredentialInfo copy = first;
    // Changing the source after the copy shows whether the two share storage; the copy must still
    // read vault.
    first.setText(App::AzureCredentialInfo::kKeyVaultName, "changed");
    EXPECT_EQ(*copy.text(App::AzureCredentialInfo::kKeyVaultName), "vault");
    Props outer;
    outer.addToList(Props::kPassphraseClients, client(3, "/c"));
    Props copied;
    // The second way of copying, tried with a list of owned records, where sharing would be
    // easiest to overlook.
    copied.copyFieldsFrom(outer);
    outer.addToList(Props::kPassphraseClients, client(4, "/d"));
    // The source now has two clients and the copy still has the one it was given.
    EXPECT_EQ(copied.list(Props::kPassphraseClients)->size(), 1u);
}

}  // namespace

// An argument is found by its key among the arguments of its kind only; one
// that is not there reads empty, or -1 and not found.
TEST(ICCSGenericMessage, ArgumentsAreFoundByKeyAmongTheirKind) {
    ICCSGenericMessage message(7);
    message.addStringArg("name", "vault");
    message.addIntegerArg("size", 42);
    bool found = false;
    EXPECT_EQ(message.getStringArg("name"), "vault");
    EXPECT_EQ(message.getIntegerArg("size", &found), 42);
    EXPECT_TRUE(found);
    EXPECT_EQ(message.getStringArg("owner"), "");
    // The key exists, but as an integer argument, so a lookup among the strings gives the same
    // empty result as an unknown key.
    EXPECT_EQ(message.getStringArg("size"), "");
    // Found is still true from the earlier call, so this also shows that a miss writes false into
    // it. Callers need the flag, because -1 could also be a stored value.
    EXPECT_EQ(message.getIntegerArg("name", &found), -1);
    EXPECT_FALSE(found);
}
