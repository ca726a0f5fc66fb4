// Bad and disallow marks of a job on a copy, as bits of the job's data
// statistics rows there.
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {

constexpr long long kDisallowedBit = 1;
constexpr long long kBadBit = 64;

int setDisabledBit(long long bit, int jobId, int quadrelId, int copyId, DBtran* tran) {
    const int rc = zk::db::execStatement(tran,
                                         "UPDATE JMJobDataStats SET disabled = disabled | ?"
                                         " WHERE archGrpCopyId = ? AND jobId = ? AND quadrelId = ?",
                                         {bit, copyId, jobId, quadrelId});
    return rc == zk::db::DB_NO_DATA ? 0 : rc;
}

}  // namespace

int ArMgrDBInterface::markJobBadOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran, int) {
    return setDisabledBit(kBadBit, jobId, quadrelId, copyId, tran);
}

int ArMgrDBInterface::disallowJobForCopy(int jobId, int quadrelId, int copyId, DBtran* tran, bool, int) {
    return setDisabledBit(kDisallowedBit, jobId, quadrelId, copyId, tran);
}
