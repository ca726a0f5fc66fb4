// Bodies of the credential manager's procedures AppAddCMCredentials,
// AppUpdateCMCredentials and AppDeleteCMCredentials: each takes its request
// record as XML and answers one row whose oxml is the XML of its reply, with an
// error record (code 0 on success, else the refusal's code and text). The add
// reply lists the created records (id and name). A request is checked whole
// before anything is written, so a refused one changes nothing. The password
// and the additional information are stored as they come: their secrets are
// enciphered by the caller. An update writes the fields its record carries and
// keeps the others (the name is never changed).
#include <memory>
#include <set>
#include <string>

#include "platform/db/DBProcRegistry.h"
#include "platform/msg/CredentialRecordMsgs.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using Info = App::CredentialRecordInfo;
using Entity = ZkEntities::CredentialEntity;
using Records = std::vector<std::unique_ptr<VLMessageBase>>;

struct Refusal {
    long long code = 0;
    std::string text;
};

constexpr long long kNotARequest = 1;
constexpr long long kNoRecord = 2;
constexpr long long kBadName = 3;
constexpr long long kNameTaken = 4;
constexpr long long kUnknownId = 5;
constexpr size_t kNameWidth = 254;

constexpr const char* kNameSql = "SELECT id FROM APP_CredentialRecord WHERE name = ?";
constexpr const char* kIdSql = "SELECT id FROM APP_CredentialRecord WHERE id = ?";
constexpr const char* kInsertSql =
    "INSERT INTO APP_CredentialRecord (name, userName, password, recordType, additionalInfo, ownerUserId, flags,"
    " created, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kUpdateSql =
    "UPDATE APP_CredentialRecord SET userName = COALESCE(?, userName), password = COALESCE(?, password),"
    " recordType = COALESCE(?, recordType), additionalInfo = COALESCE(?, additionalInfo),"
    " ownerUserId = COALESCE(?, ownerUserId), flags = COALESCE(?, flags), modified = ? WHERE id = ?";
constexpr const char* kDeleteSql = "DELETE FROM APP_CredentialRecord WHERE id = ?";

const VLMessageBase* nested(const VLMessageBase* record, VLMessageBase::FieldId field) {
    return record ? record->record(field) : nullptr;
}

// A text or number of a record as a bound value; null when the field is not there.
DBValue textValue(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const std::string* text = record ? record->text(field) : nullptr;
    return text ? DBValue(*text) : DBValue();
}
DBValue numberValue(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const long long* number = record ? record->number(field) : nullptr;
    return number ? DBValue(*number) : DBValue();
}

// The additional information as the credential manager reads it back (XML).
DBValue additionalInfoValue(const VLMessageBase& record) {
    const VLMessageBase* info = record.record(Info::kAdditionalInfo);
    if (!info) return DBValue();
    std::string xml;
    info->serializeXml(xml);
    return xml;
}

DBValue ownerValue(const VLMessageBase& record) {
    const VLMessageBase* owner = nested(record.record(Info::kSecurity), App::CredentialSecurity::kOwner);
    return numberValue(nested(owner, ZkEntities::SecurityEntity::kUser), ZkEntities::UserEntity::kUserId);
}

// The stored fields of a record, in the order of the update's SET list.
DBRowValues storedFields(const VLMessageBase& record) {
    const VLMessageBase* user = record.record(Info::kUserPassword);
    return {textValue(user, App::UserPassword::kUserName),
            textValue(user, App::UserPassword::kPassword),
            numberValue(&record, Info::kRecordType),
            additionalInfoValue(record),
            ownerValue(record),
            numberValue(record.record(Info::kOptions), App::CredentialRecordOptions::kOption5)};
}

DBValue orDefault(DBValue value, DBValue fallback) { return isNull(value) ? fallback : value; }

long long credentialId(const VLMessageBase& record) {
    return asInt64(numberValue(record.record(Info::kCredential), Entity::kCredentialId));
}

std::string credentialName(const VLMessageBase& record) {
    return asText(textValue(record.record(Info::kCredential), Entity::kCredentialName));
}

// The records of the request text; empty with the refusal set when it is not
// a request of its kind or carries none.
const Records* readRequest(const std::string& xml, VLMessageBase& request, Refusal& refusal) {
    if (request.unserializeXml(xml) != 0) {
        refusal = {kNotARequest, "The request is not a credential record request"};
        return nullptr;
    }
    const Records* records = request.list(App::CredentialRecordReq::kRecords);
    if (!records || records->empty()) {
        refusal = {kNoRecord, "The request names no credential record"};
        return nullptr;
    }
    return records;
}

// Answers the reply with its error record.
int yieldReply(ProcCall& call, VLMessageBase& reply, const Refusal& refusal) {
    auto error = std::make_unique<App::ErrorRecord>();
    error->setNumber(App::ErrorRecord::kErrorCode, refusal.code);
    if (!refusal.text.empty()) error->setText(App::ErrorRecord::kErrorString, refusal.text);
    reply.setRecord(App::CredentialRecordResp::kError, std::move(error));
    std::string xml;
    reply.serializeXml(xml);
    call.yield({xml});
    return DB_OK;
}

// Every record names an existing credential record: 0 (refusal set for the
// first that does not) or a database error.
int checkIds(ProcCall& call, const Records& records, Refusal& refusal) {
    for (const auto& record : records) {
        const long long id = credentialId(*record);
        DBRowValues row;
        const int rc = call.queryOne(kIdSql, {id}, row);
        if (rc == DB_NO_DATA) {
            refusal = {kUnknownId, "No credential record has the id " + std::to_string(id)};
            return DB_OK;
        }
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

// Every record has a name that fits, that no stored record and no other record
// of the request has.
int checkNewNames(ProcCall& call, const Records& records, Refusal& refusal) {
    std::set<std::string> names;
    for (const auto& record : records) {
        const std::string name = credentialName(*record);
        if (name.empty() || name.size() > kNameWidth) {
            refusal = {kBadName, "A credential record needs a name of 1 to 254 characters"};
            return DB_OK;
        }
        DBRowValues row;
        const int rc = call.queryOne(kNameSql, {name}, row);
        if (rc != DB_OK && rc != DB_NO_DATA) return rc;
        if (rc == DB_OK || !names.insert(name).second) {
            refusal = {kNameTaken, "A credential record is already named " + name};
            return DB_OK;
        }
    }
    return DB_OK;
}

int insertRecord(ProcCall& call, const VLMessageBase& record, VLMessageBase& reply) {
    const std::string name = credentialName(record);
    DBRowValues fields = storedFields(record);
    const long long now = zk::seams::nowSeconds();
    const int rc = call.exec(kInsertSql, {name, orDefault(fields[0], std::string()), orDefault(fields[1], std::string()),
                                          orDefault(fields[2], 0LL), orDefault(fields[3], std::string()),
                                          orDefault(fields[4], 0LL), orDefault(fields[5], 0LL), now, now});
    if (rc != DB_OK) return rc;
    auto entity = std::make_unique<Entity>();
    entity->setNumber(Entity::kCredentialId, call.lastInsertId());
    entity->setText(Entity::kCredentialName, name);
    auto created = std::make_unique<Info>();
    created->setRecord(Info::kCredential, std::move(entity));
    reply.addToList(App::CredentialRecordResp::kRecords, std::move(created));
    return DB_OK;
}

int updateRecord(ProcCall& call, const VLMessageBase& record, VLMessageBase&) {
    DBRowValues params = storedFields(record);
    params.push_back(static_cast<long long>(zk::seams::nowSeconds()));
    params.push_back(credentialId(record));
    return call.exec(kUpdateSql, params);
}

int deleteRecord(ProcCall& call, const VLMessageBase& record, VLMessageBase&) {
    return call.exec(kDeleteSql, {credentialId(record)});
}

using Check = int (*)(ProcCall&, const Records&, Refusal&);
using Write = int (*)(ProcCall&, const VLMessageBase& record, VLMessageBase& reply);

// Reads the request, checks all its records, then writes each; a database
// error fails the body (its writes undone), a refusal is answered.
template <class Request, class Reply>
int answerRequest(ProcCall& call, Check check, Write write) {
    Request request;
    Reply reply;
    Refusal refusal;
    const Records* records = readRequest(call.textInput(0), request, refusal);
    if (records) {
        if (int rc = check(call, *records, refusal); rc != DB_OK) return rc;
    }
    for (size_t i = 0; records && refusal.code == 0 && i < records->size(); ++i) {
        if (int rc = write(call, *(*records)[i], reply); rc != DB_OK) return rc;
    }
    return yieldReply(call, reply, refusal);
}

int addBody(ProcCall& call) {
    return answerRequest<App::AddCredentialRecordReq, App::AddCredentialRecordResp>(call, &checkNewNames,
                                                                                     &insertRecord);
}
int updateBody(ProcCall& call) {
    return answerRequest<App::UpdateCredentialRecordReq, App::UpdateCredentialRecordResp>(call, &checkIds,
                                                                                           &updateRecord);
}
int deleteBody(ProcCall& call) {
    return answerRequest<App::DeleteCredentialRecordReq, App::DeleteCredentialRecordResp>(call, &checkIds,
                                                                                           &deleteRecord);
}

const ProcRegistrar addRegistrar("AppAddCMCredentials", &addBody, {kNameSql, kInsertSql});
const ProcRegistrar updateRegistrar("AppUpdateCMCredentials", &updateBody, {kIdSql, kUpdateSql});
const ProcRegistrar deleteRegistrar("AppDeleteCMCredentials", &deleteBody, {kIdSql, kDeleteSql});

}  // namespace
}  // namespace archmgr::catalog
