#include "platform/mm/ZKMMDBmediaGroupInfo.h"

#include <string>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {

// One statement, found through the job's reservations.
constexpr const char* kSetInUseSql =
    "UPDATE MMResourceToJob SET InUse = ?1 WHERE JobId_l = ?2 AND EXISTS (SELECT 1 FROM MMResource b"
    " WHERE b.ReservationId = MMResourceToJob.ReservationId AND b.CopyId = ?3 AND b.StreamId = ?4)";

}  // namespace

int ZKMMDBmediaGroupInfo::setStreamInUse(long long jobId, int copyId, int stream, bool inUse) {
    clearError();
    std::string error;
    int rc = zk::db::execStatement(nullptr, kSetInUseSql,
                                   {zk::db::DBValue(inUse ? 1LL : 0LL), zk::db::DBValue(jobId),
                                    zk::db::DBValue(static_cast<long long>(copyId)),
                                    zk::db::DBValue(static_cast<long long>(stream))},
                                   &error);
    if (rc == zk::db::DB_NO_DATA && !inUse) rc = zk::db::DB_OK;
    if (rc != zk::db::DB_OK)
        setError(rc, rc == zk::db::DB_NO_DATA ? "the job holds no reservation of stream " + std::to_string(stream) +
                                                    " of copy " + std::to_string(copyId)
                                              : error);
    return rc;
}
