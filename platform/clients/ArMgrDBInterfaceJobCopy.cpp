// Bad and disallow marks of a job on a copy, as bits of the job's data
// statistics rows there.
#include <mutex>

#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {

constexpr long long kDisallowedBit = 1;
constexpr long long kBadBit = 64;

// The bit is ORed in, so other marks on the row survive and repeating the call changes nothing: a
// row with disabled 1 that is marked bad becomes 65 (1 | 64) and stays 65.
int setDisabledBit(long long bit, int jobId, int quadrelId, int copyId, DBtran* tran) {
    const int rc = zk::db::execStatement(tran,
                                         "UPDATE JMJobDataStats SET disabled = disabled | ?"
                                         " WHERE archGrpCopyId = ? AND jobId = ? AND quadrelId = ?",
                                         {bit, copyId, jobId, quadrelId});
    // A job without a row on the copy has nothing to mark, which counts as success; other codes go
    // back to the caller.
    return rc == zk::db::DB_NO_DATA ? 0 : rc;
}

std::mutex g_disallowLock;
zk::clients::DisallowArguments g_lastDisallow;

}  // namespace

int ArMgrDBInterface::markJobBadOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran, int) {
    return setDisabledBit(kBadBit, jobId, quadrelId, copyId, tran);
}

// The arguments are recorded before the update and whatever its result. The inner block releases
// the lock before the database statement runs, so a slow write does not hold up
// lastDisallowArguments.
int ArMgrDBInterface::disallowJobForCopy(int jobId, int quadrelId, int copyId, DBtran* tran, bool flag, int kind) {
    {
        std::lock_guard<std::mutex> guard(g_disallowLock);
        g_lastDisallow = {flag, kind};
    }
    return setDisabledBit(kDisallowedBit, jobId, quadrelId, copyId, tran);
}

zk::clients::DisallowArguments zk::clients::lastDisallowArguments() {
    std::lock_guard<std::mutex> guard(g_disallowLock);
    return g_lastDisallow;
}
