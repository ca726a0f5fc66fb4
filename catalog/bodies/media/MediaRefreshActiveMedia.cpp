// Bodies of the procedures archMediaRefreshingMoveActiveMedia and
// archMediaRefreshingMoveRefreshedMedia: a media refresh attempt writes the
// refreshed data through the media its copy is writing to. At its start the
// active media of each media-refresh copy of the policy move to the copy's
// transitive copy; at its end every active medium of the transitive copy (those
// lent and those it started during the attempt, which hold refreshed data of
// the copy) goes to the copy. Inputs of both: the storage policy, the
// transitive copy (0: every one of the policy). Output: one row, retVal 0; a
// failure is the database's error, with no row.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kPolicy, kTransitiveCopy };

// The media-refresh settings rows of the call: ?1 the policy, ?2 the transitive copy (0: every one).
#define REFRESH_COPIES_OF_CALL                                                                                    \
    " FROM archCopyMediaRefreshProp P JOIN archGroupCopy G ON G.id = P.copyId WHERE G.archGroupId = ?1"          \
    " AND (?2 = 0 OR P.targetCopyId = ?2)"

constexpr const char* kLendSql =
    "UPDATE archCopyActiveMedia SET CopyId = (SELECT P.targetCopyId FROM archCopyMediaRefreshProp P"
    " WHERE P.copyId = archCopyActiveMedia.CopyId)"
    " WHERE CopyId IN (SELECT P.copyId" REFRESH_COPIES_OF_CALL ")";

constexpr const char* kGiveBackSql =
    "UPDATE archCopyActiveMedia SET CopyId = (SELECT P.copyId FROM archCopyMediaRefreshProp P"
    " WHERE P.targetCopyId = archCopyActiveMedia.CopyId)"
    " WHERE CopyId IN (SELECT P.targetCopyId" REFRESH_COPIES_OF_CALL ")";

#undef REFRESH_COPIES_OF_CALL

int moveMedia(ProcCall& call, const char* sql) {
    int rc = call.exec(sql, {call.input(kPolicy), call.input(kTransitiveCopy)});
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

int archMediaRefreshingMoveActiveMediaBody(ProcCall& call) { return moveMedia(call, kLendSql); }
int archMediaRefreshingMoveRefreshedMediaBody(ProcCall& call) { return moveMedia(call, kGiveBackSql); }

const ProcRegistrar lendRegistrar("archMediaRefreshingMoveActiveMedia", &archMediaRefreshingMoveActiveMediaBody,
                                  {kLendSql});
const ProcRegistrar giveBackRegistrar("archMediaRefreshingMoveRefreshedMedia",
                                      &archMediaRefreshingMoveRefreshedMediaBody, {kGiveBackSql});

}  // namespace
}  // namespace archmgr::catalog
