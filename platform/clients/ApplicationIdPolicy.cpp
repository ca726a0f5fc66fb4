// The storage policies of a subclient: its data policy (dataArchGrpID) and the
// policy of its log and index data (logArchGrpID). The operation and backup
// level do not change the association.
#include <atomic>

#include "platform/clients/ApplicationId.h"
#include "platform/db/DBQuery.h"

namespace {
std::atomic<int> lookupFailure{0};
}  // namespace

void ApplicationId::failNextLookup(int code) { lookupFailure = code; }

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
