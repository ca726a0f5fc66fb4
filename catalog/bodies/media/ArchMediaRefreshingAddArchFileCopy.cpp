// Body of the procedure archMediaRefreshingAddArchFileCopy: adds to the
// transitive copy of a copy the archive-file copies that lie on the copy's
// qualified volumes, so that the media refresh job copies them there. Inputs:
// the copy, 0 (not used).
//
// A volume's archive files may go on on other volumes (the volumes it depends
// on). A qualified volume is skipped, and stays qualified for the next job,
// when it or a volume it depends on is bad (-3), exported (-6) or not full
// (-4, still being written), in that order, or else when a volume it depends
// on is not qualified itself (-2, additional media required); the media
// manager's condition of a medium without a row is sound, in its library and
// not full. Otherwise the copy's valid archive-file copies with chunks on it
// are added to the transitive copy, not valid and empty until the job's
// chunks arrive there, and the volume is marked added.
//
// Output: one row per skipped volume (retVal its volume id, retCode the
// reason, retString its barcode), then a status row (retVal 0): retCode 0
// when the copy has no qualified volume (or no transitive copy), 2 when every
// qualified volume was skipped, 3 when archive-file copies of at least one
// were added.
#include <string>
#include <utility>
#include <vector>

#include "catalog/bodies/media/MediaRefreshStates.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kCopy };
const DBValue kQualifiedState(static_cast<long long>(mediarefresh::kQualified));
const DBValue kAddedState(static_cast<long long>(mediarefresh::kAdded));

constexpr long long kNoMedia = 0;
constexpr long long kAllSkipped = 2;
constexpr long long kMediaAdded = 3;

constexpr long long kAdditionalMediaRequired = -2;
constexpr long long kBad = -3;
constexpr long long kNotFull = -4;
constexpr long long kExported = -6;

// ?1 the copy.
constexpr const char* kTransitiveCopySql = "SELECT targetCopyId FROM archCopyMediaRefreshProp WHERE copyId = ?1";

// ?1 the copy, ?2 qualified.
constexpr const char* kQualifiedSql =
    "SELECT R.VolumeId, COALESCE(MD.BarCode, '') FROM archMediaRefreshVolume R"
    " LEFT JOIN MMVolume V ON V.VolumeId = R.VolumeId LEFT JOIN MMMedia MD ON MD.MediaId = V.MediaId"
    " WHERE R.CopyId = ?1 AND R.Status = ?2 ORDER BY R.VolumeId";
enum QualifiedColumn { kVolumeId, kBarCode };

// The volume (?2) and the volumes it depends on for the copy (?1), with the
// condition of their media and whether media refresh has taken them up
// (qualified or added: ?3, ?4).
constexpr const char* kDependenciesSql =
    "WITH D(volumeId) AS (SELECT ?2 UNION SELECT C2.volumeId FROM archChunk C"
    " JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId AND M.archCopyId = ?1"
    " JOIN archChunkMapping M2 ON M2.archFileId = M.archFileId AND M2.quadrelId = M.quadrelId"
    " AND M2.archCopyId = M.archCopyId"
    " JOIN archChunk C2 ON C2.id = M2.archChunkId AND C2.quadrelId = M2.chunkQuadrelId WHERE C.volumeId = ?2)"
    " SELECT MAX(COALESCE(MC.IsBad, 0)), MAX(COALESCE(MC.IsExported, 0)), MIN(COALESCE(MC.IsFull, 0)),"
    " MIN(CASE WHEN R.Status IN (?3, ?4) THEN 1 ELSE 0 END)"
    " FROM D LEFT JOIN MMVolume V ON V.VolumeId = D.volumeId LEFT JOIN MMMediaCondition MC ON MC.MediaId = V.MediaId"
    " LEFT JOIN archMediaRefreshVolume R ON R.VolumeId = D.volumeId AND R.CopyId = ?1";
enum DependencyColumn { kAnyBad, kAnyExported, kAllFull, kAllTakenUp };

// ?1 the copy, ?2 the transitive copy, ?3 the volume.
constexpr const char* kAddFilesSql =
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, streamNum, drivePoolId, encRSA,"
    " encKeyType, encKey, mediaType, encKeyId)"
    " SELECT DISTINCT FC.archFileId, FC.quadrelId, ?2, FC.flags, 0, FC.streamNum, FC.drivePoolId, FC.encRSA,"
    " FC.encKeyType, FC.encKey, FC.mediaType, FC.encKeyId FROM archChunk C"
    " JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId AND M.archCopyId = ?1"
    " JOIN archFileCopy FC ON FC.archFileId = M.archFileId AND FC.quadrelId = M.quadrelId AND FC.archCopyId = ?1"
    " AND FC.isValid = 1"
    " WHERE C.volumeId = ?3 ON CONFLICT DO NOTHING";

// ?1 the volume, ?2 added, ?3 now.
constexpr const char* kMarkAddedSql =
    "UPDATE archMediaRefreshVolume SET Status = ?2, StatusTime = ?3 WHERE VolumeId = ?1";

// Why the volume cannot be refreshed now (0: it can).
long long skipReason(const DBRowValues& dependencies) {
    if (asInt64(dependencies[kAnyBad]) != 0) return kBad;
    if (asInt64(dependencies[kAnyExported]) != 0) return kExported;
    if (asInt64(dependencies[kAllFull]) == 0) return kNotFull;
    if (asInt64(dependencies[kAllTakenUp]) == 0) return kAdditionalMediaRequired;
    return 0;
}

// Adds the archive-file copies of a volume that can be refreshed; on a
// volume that cannot, sets its reason.
int addVolume(ProcCall& call, const DBValue& transitiveCopy, const DBRowValues& volume, long long& reason) {
    const DBValue& copy = call.input(kCopy);
    DBRowValues dependencies;
    int rc = call.queryOne(kDependenciesSql, {copy, volume[kVolumeId], kQualifiedState, kAddedState}, dependencies);
    if (rc != DB_OK) return rc;
    reason = skipReason(dependencies);
    if (reason != 0) return DB_OK;
    rc = call.exec(kAddFilesSql, {copy, transitiveCopy, volume[kVolumeId]});
    if (rc != DB_OK) return rc;
    return call.exec(kMarkAddedSql,
                     {volume[kVolumeId], kAddedState, DBValue(static_cast<long long>(zk::seams::nowSeconds()))});
}

int archMediaRefreshingAddArchFileCopyBody(ProcCall& call) {
    DBRowValues transitiveCopy;
    int rc = call.queryOne(kTransitiveCopySql, {call.input(kCopy)}, transitiveCopy);
    if (rc == DB_NO_DATA) {
        call.yield({0LL, kNoMedia, std::string()});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> volumes;
    rc = call.query(kQualifiedSql, {call.input(kCopy), kQualifiedState}, volumes);
    if (rc != DB_OK) return rc;
    size_t skipped = 0;
    for (DBRowValues& volume : volumes) {
        long long reason = 0;
        rc = addVolume(call, transitiveCopy[0], volume, reason);
        if (rc != DB_OK) return rc;
        if (reason == 0) continue;
        ++skipped;
        call.yield({volume[kVolumeId], reason, std::move(volume[kBarCode])});
    }
    const long long status = volumes.empty() ? kNoMedia : skipped == volumes.size() ? kAllSkipped : kMediaAdded;
    call.yield({0LL, status, std::string()});
    return DB_OK;
}

const ProcRegistrar registrar("archMediaRefreshingAddArchFileCopy", &archMediaRefreshingAddArchFileCopyBody,
                              {kTransitiveCopySql, kQualifiedSql, kDependenciesSql, kAddFilesSql, kMarkAddedSql});

}  // namespace
}  // namespace archmgr::catalog
