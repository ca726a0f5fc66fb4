#pragma once
// What both roads of moving a subclient to another storage policy do first:
// look the subclient up, gather the names of its client, agent type, backup
// set, subclient and of both policies, and tell whether the move is needed
// at all.
#include <optional>
#include <string>

#include "catalog/values/SubclientPolicyKinds.h"
#include "platform/clients/ApplicationId.h"

class EvDebug;

namespace amhx::policyupdates {

constexpr const char* kReassociateTag = "ArMgrHX::reassociateStoragePolicyForSubClient";
// The policy kinds whose move is skipped when the subclient is on the policy.
using archmgr::catalog::values::kDataPolicyKind;
using archmgr::catalog::values::kLogPolicyKind;

struct SubclientMove {
    SubclientMove(int quadrelId, int appId, int newArchGroupId)
        : app(static_cast<unsigned long>(quadrelId), static_cast<unsigned long>(appId)),
          quadrelId(quadrelId),
          appId(appId),
          newArchGroupId(newArchGroupId) {}

    ApplicationId app;
    int quadrelId;
    int appId;
    int newArchGroupId;
    AppIdInfo info;  // with backupSetName and subclientName
    std::string clientName, appTypeName, newPolicyName, oldPolicyName;
};

// Looks the subclient up and gathers the names (empty when not found); a
// policy name that cannot be read is logged and stays empty. Nothing when the
// move goes ahead, else the status the move ends with: 2 the subclient
// cannot be looked up, 0 it is on the policy already for the policy kind.
std::optional<int> startSubclientMove(EvDebug& log, int policyKind, SubclientMove& move);
// The line that says which subclient moves from which policy to which.
void logPerformingMove(EvDebug& log, const SubclientMove& move);

}  // namespace amhx::policyupdates
