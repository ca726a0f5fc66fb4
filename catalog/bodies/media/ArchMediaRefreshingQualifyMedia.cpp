// Body of the procedure archMediaRefreshingQualifyMedia: marks qualified the
// volumes of a copy that are due for refreshing by the copy's media-refresh
// settings (archCopyMediaRefreshProp). Inputs: the storage policy, the copy
// (0: every media-refresh copy of the policy), a 64-bit value not used. No
// output rows.
//
// A volume of the copy (one that holds chunks of the copy's archive files) is
// due when every setting that is on (above 0) holds:
// - daysAfterWritten: its first chunk of the copy was written at least that
//   many days ago;
// - daysBeforeAged: its data have more than that many days left before they
//   age, their last write plus the copy's retention days (data of a copy
//   without a retention rule, or with infinite retention, never age):
//   refreshing data about to age is wasted work;
// - percentage: at least that share of the copy's data on it (by size) is
//   still valid.
// A volume that media refresh has taken up (qualified or added) is left as
// it is; a refreshed one holds none of the copy's data, unless it was reused
// since, and is then qualified again like any other.
#include <vector>

#include "catalog/bodies/media/MediaRefreshStates.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kPolicy, kCopy };
const DBValue kRefreshedState(static_cast<long long>(mediarefresh::kRefreshed));
const DBValue kQualifiedState(static_cast<long long>(mediarefresh::kQualified));

// The media-refresh copies of the call: ?1 the policy, ?2 the copy (0: every one).
constexpr const char* kCopiesSql =
    "SELECT P.copyId FROM archCopyMediaRefreshProp P JOIN archGroupCopy G ON G.id = P.copyId"
    " WHERE G.archGroupId = ?1 AND (?2 = 0 OR P.copyId = ?2) ORDER BY P.copyId";

// ?1 the copy, ?2 now, ?3 qualified, ?4 refreshed.
constexpr const char* kQualifySql =
    "INSERT INTO archMediaRefreshVolume (VolumeId, CopyId, Status, StatusTime)"
    " SELECT V.volumeId, ?1, ?3, ?2 FROM"
    " (SELECT C.volumeId, MIN(C.createTime) AS firstWritten, MAX(C.createTime) AS lastWritten,"
    "  SUM(M.physicalSize) AS bytes, SUM(CASE WHEN FC.isValid = 1 THEN M.physicalSize ELSE 0 END) AS validBytes"
    "  FROM archFileCopy FC"
    "  JOIN archChunkMapping M ON M.archFileId = FC.archFileId AND M.quadrelId = FC.quadrelId"
    "  AND M.archCopyId = FC.archCopyId"
    "  JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    "  WHERE FC.archCopyId = ?1 AND C.volumeId > 0 GROUP BY C.volumeId) V"
    " JOIN archCopyMediaRefreshProp P ON P.copyId = ?1 LEFT JOIN archAgingRule R ON R.copyId = ?1"
    " WHERE (P.daysAfterWritten <= 0 OR V.firstWritten <= ?2 - P.daysAfterWritten * 86400)"
    " AND (P.daysBeforeAged <= 0 OR R.retentionDays IS NULL OR R.retentionDays < 0"
    "  OR V.lastWritten + (R.retentionDays - P.daysBeforeAged) * 86400 > ?2)"
    " AND (P.percentage <= 0 OR V.validBytes * 100 >= P.percentage * V.bytes)"
    " ON CONFLICT (VolumeId) DO UPDATE SET CopyId = excluded.CopyId, Status = excluded.Status,"
    " StatusTime = excluded.StatusTime WHERE archMediaRefreshVolume.Status = ?4";

int archMediaRefreshingQualifyMediaBody(ProcCall& call) {
    std::vector<DBRowValues> copies;
    int rc = call.query(kCopiesSql, {call.input(kPolicy), call.input(kCopy)}, copies);
    const DBValue now(static_cast<long long>(zk::seams::nowSeconds()));
    for (size_t i = 0; rc == DB_OK && i < copies.size(); ++i)
        rc = call.exec(kQualifySql, {copies[i][0], now, kQualifiedState, kRefreshedState});
    return rc;
}

const ProcRegistrar registrar("archMediaRefreshingQualifyMedia", &archMediaRefreshingQualifyMediaBody,
                              {kCopiesSql, kQualifySql});

}  // namespace
}  // namespace archmgr::catalog
