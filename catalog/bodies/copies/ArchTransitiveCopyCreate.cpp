// Body of the procedure archTransitiveCopyCreate: gives a copy its hidden
// transitive copy (type 5, fed from the copy), which the media refresh jobs
// write the refreshed data to, and records the copy's media refresh settings
// with that target in archCopyMediaRefreshProp, the row the media refresh
// handler reads. A copy that has its transitive copy already keeps it and gets
// the new settings, so the copy update can run it again. Inputs: copy id,
// flags, days after written, days before aged, percentage. Output: retVal (0,
// or 1 when there is no such copy) and newCopyId, the transitive copy.
//
// The transitive copy takes the copy's policy, encryption and calendar, and the
// precedence after the policy's last copy; its name is made from the copy's id,
// and its streams are left to the media refresh setup.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kExistingSql = "SELECT targetCopyId FROM archCopyMediaRefreshProp WHERE copyId = ?";
constexpr const char* kUpdateSql =
    "UPDATE archCopyMediaRefreshProp SET flags = ?2, daysAfterWritten = ?3, daysBeforeAged = ?4, percentage = ?5"
    " WHERE copyId = ?1";
constexpr const char* kCreateCopySql =
    "INSERT INTO archGroupCopy (archGroupId, copy, name, flags, isActive, type, sourceCopyId, encType, encKeyLen,"
    " calendarId, startTime, endTime, nSiloStreams)"
    " SELECT C.archGroupId, (SELECT MAX(P.copy) + 1 FROM archGroupCopy P WHERE P.archGroupId = C.archGroupId),"
    " 'MediaRefresh_' || C.id, C.flags, 1, 5, C.id, C.encType, C.encKeyLen, C.calendarId, C.startTime, C.endTime, 1"
    " FROM archGroupCopy C WHERE C.id = ?";
constexpr const char* kInsertPropSql =
    "INSERT INTO archCopyMediaRefreshProp (copyId, targetCopyId, flags, daysAfterWritten, daysBeforeAged, percentage)"
    " VALUES (?, ?, ?, ?, ?, ?)";

constexpr long long kNoSuchCopy = 1;

int finish(ProcCall& call, long long retVal, long long newCopyId) {
    call.yield({DBValue(retVal), DBValue(newCopyId)});
    return DB_OK;
}

int transitiveCopyCreateBody(ProcCall& call) {
    const DBRowValues& in = call.inputs();
    DBRowValues existing;
    int rc = call.queryOne(kExistingSql, {in[0]}, existing);
    if (rc == DB_OK) {
        if ((rc = call.exec(kUpdateSql, in)) != DB_OK) return rc;
        return finish(call, 0, asInt64(existing[0]));
    }
    if (rc != DB_NO_DATA) return rc;
    if ((rc = call.exec(kCreateCopySql, {in[0]})) != DB_OK) return rc;
    if (call.changes() == 0) return finish(call, kNoSuchCopy, 0);
    const long long target = call.lastInsertId();
    if ((rc = call.exec(kInsertPropSql, {in[0], DBValue(target), in[1], in[2], in[3], in[4]})) != DB_OK) return rc;
    return finish(call, 0, target);
}

const ProcRegistrar registrar("archTransitiveCopyCreate", &transitiveCopyCreateBody,
                              {kExistingSql, kUpdateSql, kCreateCopySql, kInsertPropSql});

}  // namespace
}  // namespace archmgr::catalog
