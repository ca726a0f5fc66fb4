// The credential manager's procedures refuse a request they cannot act on
// with an error in their reply, and write nothing then.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Db/Proc/AppAddCMCredentials.h"
#include "Db/Proc/AppDeleteCMCredentials.h"
#include "Db/Proc/AppUpdateCMCredentials.h"
#include "platform/msg/CredentialRecordMsgs.h"
#include "tests/support/TestCatalog.h"

namespace {

using Info = App::CredentialRecordInfo;
using Entity = ZkEntities::CredentialEntity;

// A request of the kind with one record of that name (no entity when null)
// and id; an owner and flags when given.
template <class Request>
std::string requestXml(const char* name, long long id, long long owner = 0, long long flags = 0) {
    Request request;
    auto record = std::make_unique<Info>();
    // A null name leaves the entity out, and the id with it, while an empty name sends an entity
    // whose name is empty. The refusal table needs both forms.
    if (name) {
        auto entity = std::make_unique<Entity>();
        entity->setText(Entity::kCredentialName, name);
        entity->setNumber(Entity::kCredentialId, id);
        record->setRecord(Info::kCredential, std::move(entity));
    }
    // The owner sits three records deep: security, its owner, and that owner's user with the id.
    // Zero means that no owner is sent, so an owner of 0 cannot be requested through this helper.
    if (owner) {
        auto user = std::make_unique<ZkEntities::UserEntity>();
        user->setNumber(ZkEntities::UserEntity::kUserId, owner);
        auto ownerEntity = std::make_unique<ZkEntities::SecurityEntity>();
        ownerEntity->setRecord(ZkEntities::SecurityEntity::kUser, std::move(user));
        auto security = std::make_unique<App::CredentialSecurity>();
        security->setRecord(App::CredentialSecurity::kOwner, std::move(ownerEntity));
        record->setRecord(Info::kSecurity, std::move(security));
    }
    // The flags travel as option 5 of the record's options, and zero again means that nothing is
    // sent. The add test finds the value given here in the flags column.
    if (flags) {
        auto options = std::make_unique<App::CredentialRecordOptions>();
        options->setNumber(App::CredentialRecordOptions::kOption5, flags);
        record->setRecord(Info::kOptions, std::move(options));
    }
    // The list field is taken from CredentialRecordReq for all kinds of request, so this helper
    // relies on the add, update and delete requests keeping their records under the same field.
    request.addToList(App::CredentialRecordReq::kRecords, std::move(record));
    std::string xml;
    request.serializeXml(xml);
    return xml;
}

// A well-formed add request without a record, which has to be told apart from a text that is no
// add request: code 2 and not 1.
std::string emptyRequestXml() {
    std::string xml;
    App::AddCredentialRecordReq().serializeXml(xml);
    return xml;
}

// Runs a procedure with the given inputs and gives the error code from its reply, or -1 if the
// reply has none. The call itself must succeed even for a refusal, since the refusal is part of
// the reply. Procedure and Reply have to be named by the caller; the input types are deduced.
template <class Procedure, class Reply, class... Inputs>
long long replyCode(Inputs... inputs) {
    Procedure procedure(nullptr);
    procedure.setValues(inputs...);
    EXPECT_EQ(getOneRow(procedure, false, -1, 0), 0);
    Reply reply;
    const char* oxml = procedure.getDataPtr()->oxml;
    // A null reply is read as empty text, so a missing reply is never handed on as a null pointer.
    EXPECT_EQ(reply.unserializeXml(oxml ? oxml : ""), 0);
    const VLMessageBase* error = reply.record(App::CredentialRecordResp::kError);
    const long long* code = error ? error->number(App::ErrorRecord::kErrorCode) : nullptr;
    // This expectation does not end the function, so the code is still returned and the caller's
    // comparison reports it as well.
    EXPECT_TRUE(error && error->text(App::ErrorRecord::kErrorString)) << "a refusal says why";
    return code ? *code : -1;
}

class CredentialProcedures : public zk::test::CatalogTest {
protected:
    // The one stored record serves three purposes: its name is taken for the add that must get
    // code 4, its unchanged row shows that refusals write nothing, and its id 5 makes 6 an unknown
    // id here and the next new one in the add test.
    void SetUp() override { sql("INSERT INTO APP_CredentialRecord (id, name, userName) VALUES (5, 'kept', 'u')"); }
};

TEST_F(CredentialProcedures, ARefusedRequestIsAnsweredWithItsErrorAndChangesNothing) {
    const std::string longName(255, 'n');
    // The codes follow how far a request gets: 1 when it cannot be read as an add request, 2 when
    // it has no record, 3 when the name is missing, empty or 255 characters long, and 4 when the
    // name is taken.
    const struct {
        std::string xml;
        long long code;
    } adds[] = {
        {"not xml", 1},
        {requestXml<App::UpdateCredentialRecordReq>("other", 0), 1},
        {emptyRequestXml(), 2},
        {requestXml<App::AddCredentialRecordReq>(nullptr, 0), 3},
        {requestXml<App::AddCredentialRecordReq>("", 0), 3},
        {requestXml<App::AddCredentialRecordReq>(longName.c_str(), 0), 3},
        {requestXml<App::AddCredentialRecordReq>("kept", 0), 4},
    };
    for (const auto& add : adds) {
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments. The second input, 0, belongs to the add procedure alone; update and
        // delete take only the request.
        EXPECT_EQ((replyCode<AppAddCMCredentials, App::AddCredentialRecordResp>(add.xml.c_str(), 0)), add.code)
            << add.xml;
    }
    // The name "kept" exists but the id 6 does not, and the answer is 5: the record is looked up
    // by its id, and a matching name does not help.
    EXPECT_EQ((replyCode<AppUpdateCMCredentials, App::UpdateCredentialRecordResp>(
                  requestXml<App::UpdateCredentialRecordReq>("kept", 6).c_str())),
              5);
    EXPECT_EQ((replyCode<AppDeleteCMCredentials, App::DeleteCredentialRecordResp>(
                  requestXml<App::DeleteCredentialRecordReq>("kept", 6).c_str())),
              5);
    // A delete request written by hand with its type number and no list of records. It gets the
    // same code 2 as the empty add request.
    EXPECT_EQ((replyCode<AppDeleteCMCredentials, App::DeleteCredentialRecordResp>("<r type=\"30.2017\"/>")), 2);
    // Checked once after all the calls, so a write by any of the refused requests would show here.
    EXPECT_EQ(count("APP_CredentialRecord"), 1);
    EXPECT_EQ(catalog.text("SELECT name || userName FROM APP_CredentialRecord WHERE id = 5"), "keptu");
}

// The add reply as the credential manager's callers read it: the error record
// (30/1595, code 0) in field 1, the created records in the list of field 2,
// each naming its new id and name in its credential entity (18/149).
TEST_F(CredentialProcedures, AnAddAnswersTheCreatedRecordByItsNumbers) {
    AppAddCMCredentials procedure(nullptr);
    // Owner 8 and flags 3 differ from each other and from the ids in play, so a value that ended
    // up in the wrong column would be seen in "fresh/8/3".
    const std::string request = requestXml<App::AddCredentialRecordReq>("fresh", 0, 8, 3);
    procedure.setValues(request.c_str(), 0);
    ASSERT_EQ(getOneRow(procedure, false, -1, 0), 0);
    const char* oxml = procedure.getDataPtr()->oxml;
    // The reply is compared as text and not through the message classes, which would read back
    // whatever numbers they write themselves. The id 6 follows the stored record 5.
    EXPECT_EQ(std::string(oxml ? oxml : ""),
              "<r type=\"30.2014\"><r f=\"1.1\" type=\"30.1595\"><n f=\"1.1\">0</n></r><l f=\"2.2\">"
              "<r type=\"30.2012\"><r f=\"1.1\" type=\"18.149\"><n f=\"0.0\">6</n><t f=\"1.1\">fresh</t></r></r></l></r>");
    EXPECT_EQ(catalog.text("SELECT name || '/' || ownerUserId || '/' || flags FROM APP_CredentialRecord WHERE id = 6"),
              "fresh/8/3");

    // A record the catalogue refuses fails the call: no reply, no record.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON APP_CredentialRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // A new procedure object is used, so nothing of the successful call before can pass for a
    // reply of this one.
    AppAddCMCredentials refused(nullptr);
    const std::string another = requestXml<App::AddCredentialRecordReq>("another", 0);
    refused.setValues(another.c_str(), 0);
    const int rc = getOneRow(refused, false, -1, 0);
    EXPECT_NE(rc, 0);
    // 100 is the code of a call that gives no row, as the tests of the credential records expect
    // it. A failing insert must be reported as an error of its own and not as an empty result.
    EXPECT_NE(rc, 100);
    // The two records are "kept" from SetUp and "fresh" from the first add.
    EXPECT_EQ(count("APP_CredentialRecord"), 2);
}

}  // namespace
