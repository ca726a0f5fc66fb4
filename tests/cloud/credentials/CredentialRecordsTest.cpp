// Credential records created, updated and deleted through the credential
// manager's procedures, on an own transaction or the caller's, with the
// procedures' refusals and the database's failures.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/cloud/credentials/CredentialFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace {

using namespace zk::test;
using zk::db::faults::Point;
using Info = App::CredentialRecordInfo;
using Entity = ZkEntities::CredentialEntity;

// What a stand-in answers after the procedure's own body has run.
enum class Answer { kRefusal, kNoError, kNoList, kNoRow };
Answer g_answer = Answer::kRefusal;
zk::db::ProcBody g_realBody = nullptr;
int g_replyType = 0;

// Runs the registered body (its writes stay), then answers as g_answer says.
int answerAfterRealBody(zk::db::ProcCall& call) {
    // The real body runs first, so there is a real write in the transaction by the time the caller
    // sees the failing answer. Without it the rollback tests would have nothing to undo.
    const int rc = g_realBody(call);
    // The real reply is dropped, or the caller would fetch it in place of the row made below. For
    // kNoRow nothing follows and the result is empty.
    call.rows().clear();
    if (g_answer == Answer::kNoRow) return rc;
    // As the credential manager writes it: field 1 holds the error record (30/1595), its code in field 1
    // and its text in field 2.
    const std::string error = "<r f=\"1.1\" type=\"30.1595\"><n f=\"1.1\">9</n><t f=\"2.2\">refused here</t></r>";
    // kNoError and kNoList give the same text, a reply of the right type with nothing in it. An
    // update or delete takes that as success, while an add fails on it because the list with the
    // new id is missing.
    call.yield({"<r type=\"30." + std::to_string(g_replyType) + "\">" +
                (g_answer == Answer::kRefusal ? error : std::string()) + "</r>"});
    return rc;
}

// The request texts the procedures were called with, in order.
std::vector<std::string> g_requests;

// Input 0 is the request text. It is kept before the body runs, so a request is recorded even if
// the body then fails.
int recordRequestThenRunRealBody(zk::db::ProcCall& call) {
    g_requests.push_back(call.textInput(0));
    return g_realBody(call);
}

// The user id of the request's requestor; -1 when the text is not a request
// of its kind or names no requestor.
template <class Request>
long long requestorOf(const std::string& xml) {
    // The path is requestor, user, user id. Each step passes a null on, so a gap anywhere ends in
    // -1, which cannot be mistaken for user 1.
    Request request;
    if (request.unserializeXml(xml) != 0) return -1;
    const VLMessageBase* requestor = request.record(App::CredentialRecordReq::kRequestor);
    const VLMessageBase* user = requestor ? requestor->record(ZkEntities::RequestorEntity::kUser) : nullptr;
    const long long* id = user ? user->number(ZkEntities::UserEntity::kUserId) : nullptr;
    return id ? *id : -1;
}

class CredentialRecords : public CredentialTest {
protected:
    // A record of the full document, named "svc-user_<now>" on creation.
    Info parsedRecord() {
        Info record;
        EXPECT_EQ(tarnel.parseJSON(fullDocument().dump(), record), 0);
        return record;
    }
    // Gives the new id, or the negated error code, so that one number tells both: a positive
    // result is an id, and -kFailed is a failure.
    int create(DBtran* tran = nullptr) {
        Info record = parsedRecord();
        int id = -1;
        const int rc = tarnel.createCredential(record, id, tran);
        // Holds for each creation made through this helper: an id is given out exactly when the
        // call succeeds, and a failure leaves no positive id behind.
        EXPECT_EQ(id > 0, rc == 0);
        // The name is made of the user name and the clock's second, so the first record is
        // "svc-user_1700000000" and the next "svc-user_1700000001". Without the step the second
        // one would be refused as a duplicate.
        ++now;  // the next record gets a name of its own
        return rc == 0 ? id : -rc;
    }
    // Only the user name is sent. That is enough to see whether an update took effect, and it lets
    // the tests check that fields not sent stay as they are.
    int update(int id, DBtran* tran = nullptr) {
        Info record;
        auto user = std::make_unique<App::UserPassword>();
        user->setText(App::UserPassword::kUserName, "renamed");
        record.setRecord(Info::kUserPassword, std::move(user));
        return tarnel.updateCredential(record, id, tran);
    }
    long long records() { return count("APP_CredentialRecord"); }
    std::string userOf(int id) {
        return catalog.text("SELECT userName FROM APP_CredentialRecord WHERE id = " + std::to_string(id));
    }
    void standIn(const char* procedure, Answer answer) {
        // The type numbers of the replies, needed because a made-up answer must carry the type the
        // caller expects. A procedure not listed makes the at() below throw.
        static const std::map<std::string, int> kReplyTypes = {
            {"AppAddCMCredentials", 2014}, {"AppUpdateCMCredentials", 2016}, {"AppDeleteCMCredentials", 2018}};
        m_standIn.reset();
        g_replyType = kReplyTypes.at(procedure);
        g_realBody = zk::db::findProcedure(procedure);
        g_answer = answer;
        // Installed last, when the globals it reads are set.
        m_standIn.emplace(procedure, &answerAfterRealBody);
    }
    void endStandIn() { m_standIn.reset(); }
    void recordRequests(const char* procedure) {
        // The same order as in standIn: first remove, then look up, then install.
        m_standIn.reset();
        g_realBody = zk::db::findProcedure(procedure);
        m_standIn.emplace(procedure, &recordRequestThenRunRealBody);
    }
    // Adds a credential through add (which answers its id), updates and deletes
    // it, with the three requests kept in g_requests; the id.
    template <class Add>
    int recordAddUpdateAndDelete(Add add) {
        // The list is left filled on return, in the order add, update, delete, for the caller to
        // check. The recorder is moved on before each operation because only one procedure can be
        // replaced at a time.
        g_requests.clear();
        recordRequests("AppAddCMCredentials");
        const int id = add();
        EXPECT_GT(id, 0);
        recordRequests("AppUpdateCMCredentials");
        EXPECT_EQ(update(id), 0);
        recordRequests("AppDeleteCMCredentials");
        EXPECT_EQ(tarnel.deleteCredential(id), 0);
        endStandIn();
        return id;
    }

private:
    std::optional<ProcedureStandIn> m_standIn;
};

TEST_F(CredentialRecords, CreateStoresTheRecordAsSentAndGivesItsId) {
    Info record = parsedRecord();
    int id = 0;
    ASSERT_EQ(tarnel.createCredential(record, id, nullptr), 0);
    EXPECT_EQ(id, number("SELECT id FROM APP_CredentialRecord WHERE name = 'svc-user_1700000000'"));
    // createCredential also writes the generated name into the caller's record, and it must be the
    // one stored.
    EXPECT_EQ(textAt(record.record(Info::kCredential), Entity::kCredentialName), "svc-user_1700000000");
    const std::string where = " FROM APP_CredentialRecord WHERE id = " + std::to_string(id);
    EXPECT_EQ(number("SELECT recordType" + where), 7);
    // The document names neither an owner nor flags, yet both columns hold 1: the values are
    // filled in before the record is sent.
    EXPECT_EQ(number("SELECT ownerUserId" + where), 1);
    EXPECT_EQ(number("SELECT flags" + where), 1);
    // The column holds exactly the enciphered text of the record; nothing is encoded or enciphered
    // again on the way to the catalogue.
    EXPECT_EQ(catalog.text("SELECT password" + where),
              textAt(record.record(Info::kUserPassword), App::UserPassword::kPassword));

    // The additional information is kept as one XML text in its column. It is read back into a
    // record to show that the stored token can still be deciphered.
    App::AdditionalCredInfo stored;
    ASSERT_EQ(stored.unserializeXml(catalog.text("SELECT additionalInfo" + where)), 0);
    const VLMessageBase* service = stored.record(App::AdditionalCredInfo::kTarnelCredInfo);
    EXPECT_EQ(deciphered(textAt(service, App::TarnelCredInfo::kTarnelToken)), kToken);
    for (const std::string column : {"password", "additionalInfo"}) {
        const std::string value = catalog.text("SELECT " + column + where);
        for (const std::string& secret : {kPassword, ZKCloudAuthLib::base64encode(kPassword), kToken, kCertificate})
            EXPECT_EQ(value.find(secret), std::string::npos) << column;
    }
}

TEST_F(CredentialRecords, UpdateAndDeleteActOnTheRecordOfTheId) {
    const int other = create();  // a record ahead of the one acted on, which neither touches
    const int id = create();
    ASSERT_GT(other, 0);
    ASSERT_GT(id, 0);
    const std::string otherUser = userOf(other);
    const std::string where = " FROM APP_CredentialRecord WHERE id = " + std::to_string(id);
    const std::string password = catalog.text("SELECT password" + where);
    // Queried anew at each call, so the same expression shows the row before and after a change.
    // Joining with a NULL column gives NULL in SQL, so each of these columns must hold a value.
    const auto stored = [&] {
        return catalog.text("SELECT userName || '/' || password || '/' || recordType || '/' || ownerUserId || '/' ||"
                            " flags || '/' || created || '/' || modified" + where);
    };
    // The first create moved the clock on by one second, so this second record was created at kNow
    // + 1. The clock now stands at kNow + 2, which is the modification time the first update must
    // store.
    const std::string created = std::to_string(kNow + 1);
    EXPECT_EQ(update(id), 0);
    EXPECT_EQ(stored(), "renamed/" + password + "/7/1/1/" + created + "/" + std::to_string(now))
        << "fields not sent are kept";
    EXPECT_EQ(userOf(other), otherUser);

    // Every field sent replaces the stored one. The id given wins over one
    // that the record's own entity holds, whose name stays as it was.
    ++now;
    Info changed;
    auto entity = std::make_unique<Entity>();
    // The id of the other record is put in on purpose. If the update followed the entity and not
    // its id argument, it would change the wrong row and the check of the other user would fail.
    entity->setNumber(Entity::kCredentialId, other);
    entity->setText(Entity::kCredentialName, "kept-name");
    changed.setRecord(Info::kCredential, std::move(entity));
    auto user = std::make_unique<App::UserPassword>();
    // The text is stored just as given, as the expected row below shows. In these tests secrets
    // are enciphered when parseJSON reads a document, not when a record is updated.
    user->setText(App::UserPassword::kPassword, "new-secret");
    changed.setRecord(Info::kUserPassword, std::move(user));
    auto options = std::make_unique<App::CredentialRecordOptions>();
    options->setNumber(App::CredentialRecordOptions::kOption5, 6);
    changed.setRecord(Info::kOptions, std::move(options));
    auto owner = std::make_unique<ZkEntities::UserEntity>();
    owner->setNumber(ZkEntities::UserEntity::kUserId, 5);
    auto ownerEntity = std::make_unique<ZkEntities::SecurityEntity>();
    ownerEntity->setRecord(ZkEntities::SecurityEntity::kUser, std::move(owner));
    auto security = std::make_unique<App::CredentialSecurity>();
    security->setRecord(App::CredentialSecurity::kOwner, std::move(ownerEntity));
    changed.setRecord(Info::kSecurity, std::move(security));
    EXPECT_EQ(tarnel.updateCredential(changed, id, nullptr), 0);
    // The user name and the record type 7 were not sent and stay. Password, owner 5 and flags 6
    // are the new ones, and the modification time has moved on to kNow + 3 while the creation time
    // has not.
    EXPECT_EQ(stored(), "renamed/new-secret/7/5/6/" + created + "/" + std::to_string(now));
    EXPECT_EQ(userOf(other), otherUser);
    // The caller's record is changed too: its entity now holds the id that was acted on in place
    // of the other one.
    EXPECT_EQ(numberAt(changed.record(Info::kCredential), Entity::kCredentialId), id);
    EXPECT_EQ(textAt(changed.record(Info::kCredential), Entity::kCredentialName), "kept-name");

    // The acted-on record is the newest, so the id after it does not exist. The procedure's
    // refusal code 5 goes to the log, while the caller gets kFailed.
    EXPECT_EQ(update(id + 1), AMTarnel::kFailed);
    // The expected text stops after the colon, so the wording of the procedure's message may
    // change without breaking this test.
    EXPECT_TRUE(log.contains("Error: Failed to update credentials [(document not logged)]. ErrorCode[5:"));
    EXPECT_EQ(tarnel.deleteCredential(id + 1), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to delete credentials [(document not logged)]. ErrorCode[5:"));
    EXPECT_EQ(tarnel.deleteCredential(id), 0);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(userOf(other), otherUser);
}

TEST_F(CredentialRecords, ASecondRecordOfTheSameNameIsRefused) {
    ASSERT_GT(create(), 0);
    // Turning the clock back makes the next generated name equal to the stored one,
    // "svc-user_1700000000", which leads to the procedure's refusal code 4.
    now = kNow;
    EXPECT_EQ(create(), -AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to save credentials [(document not logged)]. ErrorCode[4:"));
    EXPECT_EQ(records(), 1);
}

// The procedure writes, then its reply fails the operation: the own
// transaction is rolled back, so nothing of the write stays.
TEST_F(CredentialRecords, AFailingReplyRollsTheOwnTransactionBack) {
    struct Case {
        const char* procedure;
        Answer answer;
        const char* line;
    };
    // An add has one case more than the others, the reply without a list, because it needs the new
    // id from there. For update and delete that same empty reply is a success, which the next test
    // covers.
    const Case cases[] = {
        {"AppAddCMCredentials", Answer::kRefusal,
         "Error: Failed to save credentials [(document not logged)]. ErrorCode[9:refused here]"},
        {"AppAddCMCredentials", Answer::kNoList,
         "Error: Failed to save credentials [(document not logged)]. Error[(document not logged)]"},
        {"AppAddCMCredentials", Answer::kNoRow, "Error: Failed to save credentials. ErrorCode[100]"},
        {"AppUpdateCMCredentials", Answer::kRefusal,
         "Error: Failed to update credentials [(document not logged)]. ErrorCode[9:refused here]"},
        {"AppUpdateCMCredentials", Answer::kNoRow,
         "Error: Failed to update credentials [(document not logged)]. ErrorCode[100]"},
        {"AppDeleteCMCredentials", Answer::kRefusal,
         "Error: Failed to delete credentials [(document not logged)]. ErrorCode[9:refused here]"},
        {"AppDeleteCMCredentials", Answer::kNoRow,
         "Error: Failed to delete credentials [(document not logged)]. ErrorCode[100]"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty table, so the count at its end is 0 for an add and 1 for
        // the others, whatever the cases before did.
        sql("DELETE FROM APP_CredentialRecord");
        const int id = std::string(c.procedure) == "AppAddCMCredentials" ? 0 : create();
        log.clear();
        standIn(c.procedure, c.answer);
        if (id == 0) EXPECT_EQ(create(), -AMTarnel::kFailed) << c.line;
        else if (std::string(c.procedure) == "AppUpdateCMCredentials") EXPECT_EQ(update(id), AMTarnel::kFailed);
        else EXPECT_EQ(tarnel.deleteCredential(id), AMTarnel::kFailed);
        endStandIn();
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // The real body had already added, changed or deleted the record. A count of 0 after an
        // add and 1 after the others is reached only if that write was undone.
        EXPECT_EQ(records(), id == 0 ? 0 : 1) << c.line;
        if (id != 0) {
            // After an update that was undone the name is "svc-user" again and not "renamed";
            // after an undone delete the row is back with its old content.
            EXPECT_EQ(userOf(id), "svc-user") << c.line;
        }
        expectNoSecretLogged();
    }
}

TEST_F(CredentialRecords, AnUpdateOrDeleteReplyWithoutAnErrorRecordIsASuccess) {
    const int id = create();
    // The answer has the right type but no error record. The new user name read below shows that
    // the write is committed and not merely reported as done.
    standIn("AppUpdateCMCredentials", Answer::kNoError);
    EXPECT_EQ(update(id), 0);
    EXPECT_EQ(userOf(id), "renamed");
    standIn("AppDeleteCMCredentials", Answer::kNoError);
    EXPECT_EQ(tarnel.deleteCredential(id), 0);
    EXPECT_EQ(records(), 0);
}

TEST_F(CredentialRecords, ACallersTransactionIsNeitherCommittedNorRolledBack) {
    const int id = create();  // before any caller's transaction: the first encipher writes to the catalogue
    {  // a success is not committed: the caller's rollback undoes it
        // The caller's transaction must still be active after the successful call, or the rollback
        // below would have nothing to act on. Only the record created before the block is then
        // left.
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_GT(create(&tran), 0);
        EXPECT_TRUE(tran.isActive());
        tran.rollbackTran();
        EXPECT_EQ(records(), 1);
    }
    // create gives a failure as a negative code, so its sign is turned to compare all three
    // operations with kFailed. Delete stands last because its committed write removes the record
    // that the update needs.
    const std::pair<const char*, std::function<int(DBtran*)>> operations[] = {
        {"AppAddCMCredentials", [&](DBtran* tran) { return -create(tran); }},
        {"AppUpdateCMCredentials", [&](DBtran* tran) { return update(id, tran); }},
        {"AppDeleteCMCredentials", [&](DBtran* tran) { return tarnel.deleteCredential(id, tran); }},
    };
    for (const auto& [procedure, operation] : operations) {
        // a failure is not rolled back: the caller's commit keeps the procedure's write
        sql("DELETE FROM APP_CredentialRecord WHERE id <> " + std::to_string(id));
        // The update's write is committed in its turn of the loop, so the name is set back here;
        // "renamed" at the end can then only come from the current operation.
        sql("UPDATE APP_CredentialRecord SET userName = 'svc-user'");
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        standIn(procedure, Answer::kRefusal);
        EXPECT_EQ(operation(&tran), AMTarnel::kFailed) << procedure;
        endStandIn();
        // An operation that rolled back the caller's transaction on failure would be caught here,
        // before the commit is tried.
        ASSERT_TRUE(tran.isActive()) << procedure;
        ASSERT_EQ(tran.commitTran(), 0);
        const bool added = std::string(procedure) == "AppAddCMCredentials";
        const bool deleted = std::string(procedure) == "AppDeleteCMCredentials";
        // The operation reported a failure, yet its write is there after the caller's commit: one
        // record more for an add, none left after a delete, and the same single record for an
        // update. Undoing it is the caller's decision.
        EXPECT_EQ(records(), added ? 2 : deleted ? 0 : 1) << procedure;
        if (!added && !deleted) {
            EXPECT_EQ(userOf(id), "renamed");
        }
    }
}

TEST_F(CredentialRecords, DatabaseFailuresOfTheOwnTransactionAreLoggedAndUndone) {
    const int id = create();
    // The three points are the start of the transaction, the reading of the reply and the commit.
    // At the last one the write has been made already, so this case shows that a failed commit
    // leaves nothing behind.
    for (Point point : {Point::Start, Point::Fetch, Point::Commit}) {
        log.clear();
        // create moved the clock on, so this record's name differs from the stored one. The add
        // therefore fails from the injected error and not as a duplicate.
        Info record = parsedRecord();
        int newId = 0;
        // A fault is meant for the next use of its point, so it is set again before each of the
        // three operations.
        zk::db::faults::injectNext(point, 1025);
        EXPECT_EQ(tarnel.createCredential(record, newId), AMTarnel::kFailed);
        // The id passed in must stay as it was on failure, even when the failure comes at the
        // commit and the procedure had already answered with a new id.
        EXPECT_EQ(newId, 0);
        EXPECT_TRUE(log.contains("Error: Failed to save credentials. ErrorCode[1025]"));
        zk::db::faults::injectNext(point, 1025);
        EXPECT_EQ(update(id), AMTarnel::kFailed);
        EXPECT_TRUE(log.contains("Error: Failed to update credentials [(document not logged)]. ErrorCode[1025]"));
        zk::db::faults::injectNext(point, 1025);
        EXPECT_EQ(tarnel.deleteCredential(id), AMTarnel::kFailed);
        EXPECT_TRUE(log.contains("Error: Failed to delete credentials [(document not logged)]. ErrorCode[1025]"));
        EXPECT_EQ(records(), 1);
        EXPECT_EQ(userOf(id), "svc-user");
    }
}

// The catalogue's own procedures do not read the requestor; every request
// names the requesting user (user 1) all the same.
TEST_F(CredentialRecords, EveryRequestNamesTheRequestingUser) {
    recordAddUpdateAndDelete([&] { return create(); });
    // An assertion and not an expectation, because the lines below index the list and must not run
    // on a shorter one.
    ASSERT_EQ(g_requests.size(), 3u);
    // Each text is read as the request of its own kind, so a request of the wrong kind gives -1
    // here as well.
    EXPECT_EQ(requestorOf<App::AddCredentialRecordReq>(g_requests[0]), 1);
    EXPECT_EQ(requestorOf<App::UpdateCredentialRecordReq>(g_requests[1]), 1);
    EXPECT_EQ(requestorOf<App::DeleteCredentialRecordReq>(g_requests[2]), 1);
    // The list is global and outlives the test, so it is emptied for the next one.
    g_requests.clear();
}

// The credential manager knows a request only by its numbers: the record
// types and the field pairs of the request, of the record and of its parts.
TEST_F(CredentialRecords, TheRequestsCarryTheRecordByItsNumbers) {
    // Declared outside the lambda so that the name and the enciphered secrets of the very record
    // that was sent can be read afterwards. The create helper would keep its record to itself.
    Info record = parsedRecord();
    const int id = recordAddUpdateAndDelete([&] {
        int added = 0;
        EXPECT_EQ(tarnel.createCredential(record, added, nullptr), 0);
        return added;
    });
    ASSERT_EQ(g_requests.size(), 3u);

    // The enciphered secrets, as the record holds them.
    const VLMessageBase* additional = record.record(Info::kAdditionalInfo);
    // The enciphered texts are taken from the record and not written out here; the expected
    // request needs them only as they were sent. Whether they can be deciphered is checked
    // elsewhere.
    const std::string password = textAt(record.record(Info::kUserPassword), App::UserPassword::kPassword);
    const std::string certificate =
        textAt(sub(additional, App::AdditionalCredInfo::kAzureCredInfo), App::AzureCredentialInfo::kCertificate);
    const std::string token =
        textAt(sub(additional, App::AdditionalCredInfo::kTarnelCredInfo), App::TarnelCredInfo::kTarnelToken);
    // The fragment begins after the field number because the same user appears under two of them:
    // 1.1 in the requestor and 0.0 in the owner of the record.
    const std::string userOne = "type=\"18.15\"><n f=\"0.0\">1</n></r>";
    // Wraps one record in a request of the given type: first the requestor with user 1, then the
    // list with the single record.
    const auto request = [&](const std::string& type, const std::string& records) {
        return "<r type=\"30." + type + "\"><r f=\"0.0\" type=\"18.74\"><r f=\"1.1\" " + userOne +
               "</r><l f=\"1.1\"><r type=\"30.2012\">" + records + "</r></l></r>";
    };
    // An update and a delete name their record by its id alone. The entity has no name here, while
    // that of an add has a name and no id.
    const std::string idEntity = "<r f=\"1.1\" type=\"18.149\"><n f=\"0.0\">" + std::to_string(id) + "</n></r>";
    // The comparison is by exact text, so the order counts as well as the numbers. Fields come in
    // rising order within each record, for example 1.1, 3.3, 4.4, 5.5, 8.8 and 10.10 in the
    // credential record, and a new field has to be put in at its place.
    const std::string added =
        "<r f=\"1.1\" type=\"18.149\"><t f=\"1.1\">svc-user_1700000000</t></r>"
        "<r f=\"3.3\" type=\"20.0\"><t f=\"1.1\">svc-user</t><t f=\"2.2\">" + password +
        "</t><n f=\"102.102\">1</n></r><n f=\"4.4\">7</n>"
        "<r f=\"5.5\" type=\"30.2011\"><r f=\"3.3\" type=\"30.2183\"><n f=\"1.1\">3</n><t f=\"2.2\">app-1</t>"
        "<t f=\"3.3\">sub-1</t><t f=\"4.4\">ten-1</t><t f=\"5.5\">cert-1</t><t f=\"6.6\">" + certificate +
        "</t><t f=\"7.7\">thumb-1</t><t f=\"8.8\">AzureUSGovernment</t><r f=\"12.12\" type=\"30.2209\">"
        "<t f=\"1.1\">https://login.example/</t><t f=\"3.3\">blob.example</t><t f=\"4.4\">https://rm.example/</t></r>"
        "<t f=\"13.13\">rg-1</t><t f=\"15.15\">acct1</t></r>"
        "<r f=\"5.5\" type=\"30.3099\"><t f=\"4.4\">cont-1</t><n f=\"6.6\">9</n><t f=\"7.7\">" + token +
        "</t><t f=\"8.8\">https://tarnel.test.example</t><t f=\"9.9\">scope-1</t></r></r>"
        "<r f=\"8.8\" type=\"30.2010\"><n f=\"5.5\">1</n></r>"
        "<r f=\"10.10\" type=\"30.864\"><r f=\"1.1\" type=\"18.72\"><r f=\"0.0\" " + userOne + "</r></r>";
    // In the order in which the requests were recorded. Each type is one below that of its reply
    // in kReplyTypes, for example 2013 for an add that is answered by 2014. The update carries
    // nothing but the id and the new user name.
    const std::string expected[] = {
        request("2013", added),
        request("2015", idEntity + "<r f=\"3.3\" type=\"20.0\"><t f=\"1.1\">renamed</t></r>"),
        request("2017", idEntity),
    };
    // The earlier check for three requests keeps this loop within the three expected texts.
    for (size_t i = 0; i < g_requests.size(); ++i) EXPECT_EQ(g_requests[i], expected[i]) << i;
    g_requests.clear();
}

}  // namespace
