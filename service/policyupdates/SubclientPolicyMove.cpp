// Moving a subclient to the storage policy its properties call for: the
// catalogue says whether and where it moves, and the platform's
// subclient-properties request, handed to its XML request handler, moves it.
// Nothing is written here.
#include <memory>
#include <string>

#include "Db/Proc/ArchGroupIsStoragePolicyNeedUpdateForSubclient.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/msg/SubclientPropertiesMsgs.h"
#include "platform/msg/XMLHandler.h"
#include "service/policyupdates/SubclientMoveStart.h"

namespace {

using amhx::policyupdates::kReassociateTag;
using amhx::policyupdates::SubclientMove;

constexpr int kHandlerParam = 1;
constexpr long long kUpdateFlag = 1;

// Only the log kind selects the log policy field; every other kind ends up in the data policy
// field. The request therefore carries one policy, and the other one is not mentioned in it.
std::unique_ptr<VLMessageBase> storageDevice(const SubclientMove& move, int policyKind) {
    auto policy = std::make_unique<ZkEntities::StoragePolicyEntity>();
    policy->setNumber(ZkEntities::StoragePolicyEntity::kStoragePolicyId, move.newArchGroupId);
    auto device = std::make_unique<App::StorageDevice>();
    device->setRecord(policyKind == amhx::policyupdates::kLogPolicyKind ? App::StorageDevice::kLogBackupStoragePolicy
                                                                        : App::StorageDevice::kDataBackupStoragePolicy,
                      std::move(policy));
    return device;
}

// Builds the tree from the inside out, because each setRecord or addToList takes its child by
// std::move and the local pointer is empty afterwards. A child must be complete before it is
// handed over. The properties half says what to change, the entities half says for which
// subclient.
void buildRequest(const SubclientMove& move, int policyKind, App::UpdateSubClientPropertiesRequest& request) {
    auto common = std::make_unique<App::CommonProperties>();
    common->setRecord(App::CommonProperties::kStorageDevice, storageDevice(move, policyKind));
    auto properties = std::make_unique<App::SubClientProperties>();
    properties->setRecord(App::SubClientProperties::kCommonProperties, std::move(common));
    request.setRecord(App::UpdateSubClientPropertiesRequest::kProperties, std::move(properties));

    auto subclient = std::make_unique<ZkEntities::GenericEntity>();
    // The id and name come from move.info, not from move.appId, so startSubclientMove must have
    // filled the info before a request is built.
    subclient->setNumber(ZkEntities::GenericEntity::kSubclientId, static_cast<long long>(move.info.subclientId));
    subclient->setText(ZkEntities::GenericEntity::kSubclientName, move.info.subclientName);
    auto entities = std::make_unique<App::AssociatedEntities>();
    entities->addToList(App::AssociatedEntities::kEntities, std::move(subclient));
    request.setRecord(App::UpdateSubClientPropertiesRequest::kEntities, std::move(entities));
    request.setNumber(App::UpdateSubClientPropertiesRequest::kUpdateFlag, kUpdateFlag);
}

// The error code of the reply's first entity when it is above 0, else 0.
int replyError(EvDebug& log, const SubclientMove& move, const App::UpdateSubClientPropertiesResponse& reply) {
    const auto* responses = reply.list(App::UpdateSubClientPropertiesResponse::kResponses);
    // A reply without a list of responses, or with an empty one, counts as success.
    if (!responses || responses->empty()) return 0;
    // Looking at the front entry matches buildRequest, which puts a single subclient into the
    // entities. If a request ever named several, errors of the later ones would go unnoticed here.
    const VLMessageBase& first = *responses->front();
    const long long* code = first.number(App::GenericEntityResponse::kErrorCode);
    // A missing code, 0 and negative values all give 0; a code of 5 is logged and returned as 5.
    // The message is optional and is logged as empty text when absent.
    if (!code || *code <= 0) return 0;
    const std::string* message = first.text(App::GenericEntityResponse::kErrorMessage);
    log.Error(kReassociateTag,
              "Failed to update storage policy [%d] for quadrelId [%d] and subclient [%d]. error[%d], message [%s]",
              move.newArchGroupId, move.quadrelId, move.appId, static_cast<int>(*code),
              message ? message->c_str() : "");
    return static_cast<int>(*code);
}

// Passes through four stages: format the request, hand it over, parse the reply, read the reply's
// own error code. The first stage with a nonzero result ends the method and supplies its return
// value, so 0 means that all four went through.
int sendRequest(EvDebug& log, const SubclientMove& move, int policyKind) {
    App::UpdateSubClientPropertiesRequest request;
    buildRequest(move, policyKind, request);
    std::string xml;
    if (const int rc = request.serializeXml(xml)) {
        log.Error(kReassociateTag,
                  "Failed to format XML message for updating storage policy [%d] for quadrelId [%d] and subclient "
                  "[%d]. error[%d]",
                  move.newArchGroupId, move.quadrelId, move.appId, rc);
        return rc;
    }
    amhx::policyupdates::logPerformingMove(log, move);
    std::string errorText;
    XMLHandler handler;
    // The string xml serves both ways: it goes in as the request and is parsed below as the reply.
    // The request text is not available after this call.
    if (const int rc = handler.handleXMLReq(kHandlerParam, request.getTagID(), xml, errorText, "", 0)) {
        log.Error(kReassociateTag,
                  "Failed to update storage policy [%d] for quadrelId [%d] and subclient [%d]. error[%d], message [%s]",
                  move.newArchGroupId, move.quadrelId, move.appId, rc, errorText.c_str());
        return rc;
    }
    App::UpdateSubClientPropertiesResponse reply;
    if (const int rc = reply.unserializeXml(xml)) {
        log.Error(kReassociateTag,
                  "Failed to format response XML message for update storage policy [%d] for quadrelId [%d] and "
                  "subclient [%d]. error[%d].",
                  move.newArchGroupId, move.quadrelId, move.appId, rc);
        return rc;
    }
    // The handler returning 0 is not enough, since the reply can still carry an error for the
    // subclient itself.
    return replyError(log, move, reply);
}

}  // namespace

bool ArchiveManagerHX::isStoragePolicyNeedUpdateForSubclient(int clientId, int appId, int policyKind,
                                                             int& newArchGroupId) {
    // Cleared first so that a failed procedure call, or one that reports no need, leaves 0 and the
    // method returns false. For example, retVal 1 with policy 12 gives true and 12, while retVal 0
    // gives false whatever policy the row holds.
    newArchGroupId = 0;
    ArchGroupIsStoragePolicyNeedUpdateForSubclient check(nullptr);
    // The procedure takes appId before clientId, the reverse of this method's parameters. Both are
    // int, so a swap would compile unnoticed.
    check.setValues(appId, clientId, policyKind);
    int state = 0;
    const int rc = getNextRow(check, &state, -1, 0);
    if (rc != zk::db::DB_OK)
        log().Error("ArMgrHX::isStoragePolicyNeedUpdateForSubclient",
                    "Failed to run ArchGroupIsStoragePolicyNeedUpdateForSubclient clientId [%d], subclientId [%d]. "
                    "error[%d]",
                    clientId, appId, rc);
    else if (check.getDataPtr()->retVal > 0)
        newArchGroupId = check.getDataPtr()->newStoragePolicyId;
    return newArchGroupId > 0;
}

// A return of 0 covers both a completed move and no move at all; newArchGroupId tells them apart,
// being above 0 only when a move was tried. It keeps the target id when the move fails. A failed
// check also ends as "no need", with its error logged by the check.
int ArchiveManagerHX::tryStoragePolicyUpdateForSubclient(int clientId, int appId, int quadrelId, int policyKind,
                                                         int& newArchGroupId) {
    constexpr const char* kTag = "tryStoragePolicyUpdateForSubclient";
    newArchGroupId = 0;
    if (!isStoragePolicyNeedUpdateForSubclient(clientId, appId, policyKind, newArchGroupId) || newArchGroupId <= 0) {
        log().Debug(kTag, "No need to update storage policy for current client [%d], appId [%d].", clientId, appId);
        return 0;
    }
    // Without a transaction argument this picks the overload below, which sends a request, rather
    // than the one that writes the association directly.
    const int rc = reassociateStoragePolicyForSubClient(newArchGroupId, quadrelId, appId, policyKind);
    if (rc != 0)
        log().Error(kTag, "Reassociate subclient [%d] to new storage policy id [%d] return error.", appId,
                    newArchGroupId);
    else
        log().Debug(kTag, "Reassociate subclient [%d] to new storage policy id [%d] succeeded.", appId, newArchGroupId);
    return rc;
}

int ArchiveManagerHX::reassociateStoragePolicyForSubClient(int newArchGroupId, int quadrelId, int appId,
                                                           int policyKind) {
    SubclientMove move(quadrelId, appId, newArchGroupId);
    // A subclient that is already on the policy leaves here with 0, so no request is sent for it.
    if (const auto stop = amhx::policyupdates::startSubclientMove(log(), policyKind, move)) return *stop;
    return sendRequest(log(), move, policyKind);
}
