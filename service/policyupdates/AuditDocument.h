#pragma once
// The audit-trail entry of a subclient moved to another storage policy: the
// details text (raising the operator event of the move on the way) and the
// audit document the catalogue records.
#include <string>

class DBtran;
class EvDebug;
class EvEvent;

namespace amhx::policyupdates {

struct SubclientMove;

// The details of the move: client, then agent type, backup set and subclient,
// as the event catalogue words them, inside escaped HTML markup. Raises the
// major event of the move.
std::string reassociationDetails(EvEvent& events, const SubclientMove& move);
// <GAT> with one <Param paramMsgId paramString/> each for the old policy's
// name, the new policy's name and the details. Values are escaped: a name
// cannot end its attribute or add markup.
std::string reassociationAuditDocument(const SubclientMove& move, const std::string& details);
// Records the audit document in the catalogue, on the caller's transaction
// when there is one (a write of its own would wait for that transaction's
// lock and fail); a failure is logged only.
void recordReassociationAudit(EvDebug& log, const std::string& document, DBtran* tran);

}  // namespace amhx::policyupdates
