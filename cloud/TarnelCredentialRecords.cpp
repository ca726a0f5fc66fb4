// Credential records of the cloud storage service created, updated and
// deleted through the credential manager's procedures, on the caller's
// transaction or on one of their own that starts just before the procedure
// runs. Log lines name the request without showing it: it carries secrets.
#include <memory>
#include <string>

#include "Db/Proc/AppAddCMCredentials.h"
#include "Db/Proc/AppDeleteCMCredentials.h"
#include "Db/Proc/AppUpdateCMCredentials.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "cloud/AMTarnel.h"
#include "cloud/TarnelLogText.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"

namespace {

using Info = App::CredentialRecordInfo;
using Entity = ZkEntities::CredentialEntity;
using amhx::cloud::kDocumentNotLogged;

constexpr long long kRequestingUser = 1;

std::unique_ptr<ZkEntities::UserEntity> requestingUser() {
    auto user = std::make_unique<ZkEntities::UserEntity>();
    user->setNumber(ZkEntities::UserEntity::kUserId, kRequestingUser);
    return user;
}

// Replaces the record's sub-record of type Sub by a copy with change applied.
template <class Sub, class Change>
void changeSubRecord(VLMessageBase& record, VLMessageBase::FieldId field, Change&& change) {
    auto sub = std::make_unique<Sub>();
    if (const VLMessageBase* old = record.record(field)) sub->copyFieldsFrom(*old);
    change(*sub);
    record.setRecord(field, std::move(sub));
}

void setCredentialId(Info& record, int id) {
    changeSubRecord<Entity>(record, Info::kCredential,
                            [&](Entity& entity) { entity.setNumber(Entity::kCredentialId, id); });
}

// A new record is named after its user and the time, made by the requesting
// user and marked as the credential manager's option 5 asks.
void prepareNewRecord(Info& record) {
    const VLMessageBase* user = record.record(Info::kUserPassword);
    const std::string* userName = user ? user->text(App::UserPassword::kUserName) : nullptr;
    const std::string name = (userName ? *userName : std::string()) + "_" + std::to_string(zk::seams::nowSeconds());
    changeSubRecord<Entity>(record, Info::kCredential,
                            [&](Entity& entity) { entity.setText(Entity::kCredentialName, name); });
    changeSubRecord<App::CredentialRecordOptions>(record, Info::kOptions, [](VLMessageBase& options) {
        options.setNumber(App::CredentialRecordOptions::kOption5, 1);
    });
    changeSubRecord<App::CredentialSecurity>(record, Info::kSecurity, [](VLMessageBase& security) {
        auto owner = std::make_unique<ZkEntities::SecurityEntity>();
        owner->setRecord(ZkEntities::SecurityEntity::kUser, requestingUser());
        security.setRecord(App::CredentialSecurity::kOwner, std::move(owner));
    });
}

// The XML of a request of its kind carrying a copy of the record.
template <class Request>
std::string requestXml(const Info& record) {
    Request request;
    auto requestor = std::make_unique<ZkEntities::RequestorEntity>();
    requestor->setRecord(ZkEntities::RequestorEntity::kUser, requestingUser());
    request.setRecord(App::CredentialRecordReq::kRequestor, std::move(requestor));
    request.addToList(App::CredentialRecordReq::kRecords, std::make_unique<Info>(record));
    std::string xml;
    request.serializeXml(xml);
    return xml;
}

// Starts the own transaction and runs the procedure: 0 with its reply read
// (a reply that cannot be read counts as one without an error), else the
// database's code.
template <class Procedure, class... Inputs>
int runProcedure(amhx::CallerOrOwnTran& tran, VLMessageBase& reply, Inputs... inputs) {
    if (int rc = tran.start(); rc != zk::db::DB_OK) return rc;
    Procedure procedure(tran.get());
    procedure.setValues(inputs...);
    if (int rc = getOneRow(procedure, false, -1, 0); rc != zk::db::DB_OK) return rc;
    const char* oxml = procedure.getDataPtr()->oxml;
    reply.unserializeXml(oxml ? oxml : "");
    return zk::db::DB_OK;
}

// The reply's error code (0 without an error record) and text.
long long replyError(const VLMessageBase& reply, std::string& text) {
    const VLMessageBase* error = reply.record(App::CredentialRecordResp::kError);
    const long long* code = error ? error->number(App::ErrorRecord::kErrorCode) : nullptr;
    const std::string* errorText = error ? error->text(App::ErrorRecord::kErrorString) : nullptr;
    text = errorText ? *errorText : std::string();
    return code ? *code : 0;
}

long long firstCreatedId(const VLMessageBase& reply) {
    const auto* created = reply.list(App::CredentialRecordResp::kRecords);
    if (!created || created->empty()) return 0;
    const VLMessageBase* entity = created->front()->record(Info::kCredential);
    const long long* id = entity ? entity->number(Entity::kCredentialId) : nullptr;
    return id ? *id : 0;
}

// The log lines of an update or a deletion.
struct ChangeMessages {
    const char* tag;
    const char* failed;   // "... [%s]. ErrorCode[%d]"
    const char* refused;  // "... [%s]. ErrorCode[%d:%s]"
};

constexpr ChangeMessages kUpdateMessages{"updateCredential",
                                         "Error: Failed to update credentials [%s]. ErrorCode[%d]",
                                         "Error: Failed to update credentials [%s]. ErrorCode[%d:%s]"};
constexpr ChangeMessages kDeleteMessages{"deleteCredential",
                                         "Error: Failed to delete credentials [%s]. ErrorCode[%d]",
                                         "Error: Failed to delete credentials [%s]. ErrorCode[%d:%s]"};

// Sends the request of an update or a deletion: 0 or 2.
template <class Request, class Procedure, class Reply>
int changeRecord(EvDebug& log, const Info& record, DBtran* callerTran, const ChangeMessages& messages) {
    amhx::CallerOrOwnTran tran(callerTran);
    const std::string xml = requestXml<Request>(record);
    Reply reply;
    int rc = runProcedure<Procedure>(tran, reply, xml.c_str());
    if (rc == zk::db::DB_OK) {
        std::string text;
        if (const long long code = replyError(reply, text); code > 0) {
            tran.rollback();
            log.Error(messages.tag, messages.refused, kDocumentNotLogged, static_cast<int>(code), text.c_str());
            return AMTarnel::kFailed;
        }
        rc = tran.commit();
    }
    if (rc != zk::db::DB_OK) {
        tran.rollback();
        log.Error(messages.tag, messages.failed, kDocumentNotLogged, rc);
        return AMTarnel::kFailed;
    }
    return AMTarnel::kSuccess;
}

}  // namespace

int AMTarnel::createCredential(App::CredentialRecordInfo& record, int& newCredentialId, DBtran* callerTran) {
    static constexpr const char* kTag = "createCredential";
    amhx::CallerOrOwnTran tran(callerTran);
    prepareNewRecord(record);
    const std::string xml = requestXml<App::AddCredentialRecordReq>(record);
    App::AddCredentialRecordResp reply;
    if (int rc = runProcedure<AppAddCMCredentials>(tran, reply, xml.c_str(), 0); rc != zk::db::DB_OK) {
        tran.rollback();
        m_log.Error(kTag, "Error: Failed to save credentials. ErrorCode[%d]", rc);
        return kFailed;
    }
    std::string text;
    if (const long long code = replyError(reply, text); code > 0) {
        tran.rollback();
        m_log.Error(kTag, "Error: Failed to save credentials [%s]. ErrorCode[%d:%s]", kDocumentNotLogged,
                    static_cast<int>(code), text.c_str());
        return kFailed;
    }
    newCredentialId = static_cast<int>(firstCreatedId(reply));
    if (newCredentialId <= 0) {
        tran.rollback();
        m_log.Error(kTag, "Error: Failed to save credentials [%s]. Error[%s]", kDocumentNotLogged,
                    kDocumentNotLogged);
        return kFailed;
    }
    if (int rc = tran.commit(); rc != zk::db::DB_OK) {
        newCredentialId = 0;
        m_log.Error(kTag, "Error: Failed to save credentials. ErrorCode[%d]", rc);
        return kFailed;
    }
    return kSuccess;
}

int AMTarnel::updateCredential(App::CredentialRecordInfo& record, int credentialId, DBtran* tran) {
    setCredentialId(record, credentialId);
    return changeRecord<App::UpdateCredentialRecordReq, AppUpdateCMCredentials, App::UpdateCredentialRecordResp>(
        m_log, record, tran, kUpdateMessages);
}

int AMTarnel::deleteCredential(int credentialId, DBtran* tran) {
    App::CredentialRecordInfo record;
    setCredentialId(record, credentialId);
    return changeRecord<App::DeleteCredentialRecordReq, AppDeleteCMCredentials, App::DeleteCredentialRecordResp>(
        m_log, record, tran, kDeleteMessages);
}
