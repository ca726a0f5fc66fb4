// Body of the procedure archStreamCreate: gives a policy copy its streams 1 to
// the stream count, each writing through a media group of its own on the
// copy's drive pool. Streams the copy has keep their media groups; streams
// above a lowered count stay, since data may lie on them. retVal 0; 9 when the
// copy is not one of the policy's; 109 when the copy is bounded by a global
// dedup policy's copy (last input) that has fewer streams. The bounding copy
// itself, named as its own bound when its number of streams changes, is not
// bounded: it sets the bound for the others. The default-copy
// mark, spare media group, media type, recording format and flags describe
// the data path, which the media manager keeps.
#include <set>

#include "catalog/values/CopyAnswers.h"
#include "catalog/values/StreamCreateAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kCopySql = "SELECT id FROM archGroupCopy WHERE id = ? AND archGroupId = ?";
constexpr const char* kStreamCountSql = "SELECT COUNT(*) FROM archStream WHERE archGroupCopyId = ?";
constexpr const char* kStreamsSql = "SELECT stream FROM archStream WHERE archGroupCopyId = ?";
constexpr const char* kMediaGroupSql = "INSERT INTO MMMediaGroup (DrivePoolId) VALUES (?)";
constexpr const char* kStreamSql =
    "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId, isActive) VALUES (?, ?, ?, ?, 1)";

using archmgr::catalog::values::kBadCopy;
using archmgr::catalog::values::kMoreStreamsThanGlobalCopy;
enum Input : size_t { kPolicy, kCopy, kDefaultCopy, kMaxStream, kReserved, kDrivePool, kSpare, kMediaType,
                      kRecordingFormat, kFlags, kGlobalCopy };

int yieldStatus(ProcCall& call, long long status) {
    call.yield({status});
    return DB_OK;
}

// Whether the global dedup copy has fewer streams than asked for: 0 or an error code.
int exceedsGlobalCopy(ProcCall& call, bool& exceeds) {
    exceeds = false;
    if (call.intInput(kGlobalCopy) <= 0 || call.intInput(kGlobalCopy) == call.intInput(kCopy)) return DB_OK;
    DBRowValues count;
    const int rc = call.queryOne(kStreamCountSql, {call.input(kGlobalCopy)}, count);
    if (rc != DB_OK) return rc;
    exceeds = call.intInput(kMaxStream) > asInt64(count[0]);
    return DB_OK;
}

int addMissingStreams(ProcCall& call) {
    std::vector<DBRowValues> rows;
    int rc = call.query(kStreamsSql, {call.input(kCopy)}, rows);
    if (rc != DB_OK) return rc;
    std::set<long long> present;
    for (const auto& row : rows) present.insert(asInt64(row[0]));
    for (long long stream = 1; stream <= call.intInput(kMaxStream); ++stream) {
        if (present.count(stream)) continue;
        if ((rc = call.exec(kMediaGroupSql, {call.input(kDrivePool)})) != DB_OK) return rc;
        const long long mediaGroup = call.lastInsertId();
        rc = call.exec(kStreamSql, {call.input(kPolicy), call.input(kCopy), stream, mediaGroup});
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int archStreamCreateBody(ProcCall& call) {
    DBRowValues copy;
    int rc = call.queryOne(kCopySql, {call.input(kCopy), call.input(kPolicy)}, copy);
    if (rc == DB_NO_DATA) return yieldStatus(call, kBadCopy);
    if (rc != DB_OK) return rc;
    bool exceeds = false;
    if ((rc = exceedsGlobalCopy(call, exceeds)) != DB_OK) return rc;
    if (exceeds) return yieldStatus(call, kMoreStreamsThanGlobalCopy);
    if ((rc = addMissingStreams(call)) != DB_OK) return rc;
    return yieldStatus(call, 0);
}

const ProcRegistrar registrar("archStreamCreate", &archStreamCreateBody,
                              {kCopySql, kStreamCountSql, kStreamsSql, kMediaGroupSql, kStreamSql});

}  // namespace
}  // namespace archmgr::catalog
