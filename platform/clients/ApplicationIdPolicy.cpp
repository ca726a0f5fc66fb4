// The storage policies of a subclient: its data policy (dataArchGrpID) and the
// policy of its log and index data (logArchGrpID). The operation and backup
// level do not change the association.
#include <atomic>

#include "platform/clients/ApplicationId.h"
#include "platform/db/DBQuery.h"

namespace {
std::atomic<int> lookupFailure{0};
std::atomic<int> updateFailure{0};
}  // namespace

void ApplicationId::failNextLookup(int code) { lookupFailure = code; }
void ApplicationId::failNextArchiveGroupsUpdate(int code) { updateFailure = code; }

int ApplicationId::getApplicationId(void*) {
    if (const int failure = lookupFailure.exchange(0)) return failure;
    return load(nullptr);
}

int ApplicationId::getArchiveGroup(unsigned long& policyId, unsigned long, unsigned long, int kind, void*) {
    const char* sql = kind == ZK_INDEX_ARCHIVE_GROUP ? "SELECT logArchGrpID FROM APP_Application WHERE id = ?"
                                                     : "SELECT dataArchGrpID FROM APP_Application WHERE id = ?";
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr, sql, {static_cast<long long>(m_appId)}, row);
    if (rc == 0) policyId = static_cast<unsigned long>(zk::db::asInt64(row[0]));
    return rc;
}

int ApplicationId::updateArchiveGroups(unsigned long dataPolicyId, unsigned long logPolicyId, DBtran* tran, void*) {
    if (const int failure = updateFailure.exchange(0)) return failure;
    return zk::db::execStatement(tran, "UPDATE APP_Application SET dataArchGrpID = ?, logArchGrpID = ? WHERE id = ?",
                                 {static_cast<long long>(dataPolicyId), static_cast<long long>(logPolicyId),
                                  static_cast<long long>(m_appId)});
}
