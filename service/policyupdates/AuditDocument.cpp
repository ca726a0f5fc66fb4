/*
 * Puts the move of a subclient to another storage policy into words, wraps them in a small XML
 * document and hands that to a catalogue procedure. The text from reassociationDetails() is the
 * details argument of reassociationAuditDocument(), whose result recordReassociationAudit() takes
 * as its document, so the three are made for use in that order. They share no state but the
 * EvEvent, which the first one fills with parameters.
 */
#include "service/policyupdates/AuditDocument.h"

#include "Db/Proc/ArchGroupReassociateSubclientGUIAuditTrail.h"
#include "catalog/access/XmlElementList.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"
#include "service/policyupdates/SubclientMoveStart.h"

namespace amhx::policyupdates {
namespace {

constexpr int kClientText = 0x5500059C;
constexpr int kSubclientText = 0x5500059B;
constexpr int kEventSubclientMoved = 0x23000C41;
constexpr int kOldPolicyParam = 0x5500001C;
constexpr int kNewPolicyParam = 0x5500001D;
constexpr int kDetailsParam = 0x5500059D;
constexpr int kAuditMessageId = 0x5400020C;
constexpr int kTextSize = 1024;

// The parameters must have been streamed into events before this call. The buffer starts zeroed,
// so a message that writes nothing comes back as empty text.
std::string formatted(EvEvent& events, int messageId) {
    char text[kTextSize] = {};
    events.formatMessage(messageId, text, kTextSize);
    return text;
}

}  // namespace

std::string reassociationDetails(EvEvent& events, const SubclientMove& move) {
    std::string details = "&lt;HTML&gt;";
    events << move.clientName.c_str();
    details += "&lt;BR&gt;" + formatted(events, kClientText);
    events << move.appTypeName.c_str() << move.info.backupSetName.c_str() << move.info.subclientName.c_str();
    // Kept in a variable because it is used twice: as a line of the details and as the second
    // parameter of the event.
    const std::string subclientText = formatted(events, kSubclientText);
    details += "&lt;BR&gt; \t\t " + subclientText;
    events << move.clientName.c_str() << subclientText.c_str() << move.newPolicyName.c_str();
    events.MajorEvent(kEventSubclientMoved, 0, 0);
    return details + "&lt;/HTML&gt;";
}

std::string reassociationAuditDocument(const SubclientMove& move, const std::string& details) {
    XmlElementList document("GAT");
    const std::pair<int, const std::string&> params[] = {
        {kOldPolicyParam, move.oldPolicyName}, {kNewPolicyParam, move.newPolicyName}, {kDetailsParam, details}};
    for (const auto& [id, value] : params)
        document.add("Param", {{"paramMsgId", std::to_string(id)}, {"paramString", value}});
    return document.document();
}

void recordReassociationAudit(EvDebug& log, const std::string& document, DBtran* tran) {
    ArchGroupReassociateSubclientGUIAuditTrail audit(tran);
    audit.setValues(0, kAuditMessageId, document.c_str(), 0);
    int state = 0;
    const int rc = getNextRow(audit, &state, -1, 0);
    if (rc != zk::db::DB_OK)
        log.Error(kReassociateTag, "Failed to run ArchGroupReassociateSubclientGUIAuditTrail. error[%d]", rc);
}

}  // namespace amhx::policyupdates
