// Body of the procedure GetArchFileListForJob: the valid archive files of one
// job, narrowed by file types and an options word.
//
// Inputs: jobId, quadrelId, options, file types (decimals joined by ", ";
// empty for every type). Options bit 0 keeps only the archive files with data
// (physical size above 0) on at least one copy, as the job list does; the
// other bits change nothing here. Rows come in archive file id order;
// r_chunkCloseTime is the latest write time of the archive file's chunks (0
// without chunks); r_HXVersion is 1: this catalogue has never been below
// release 13, so every archive file in it is of the newer format.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Db/Proc/GetArchFileListForJob.h"
#include "catalog/access/DecimalList.h"
#include "catalog/values/ArchFileListOptions.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;
namespace out = zkfam::GetArchFileListForJob_col;

using archmgr::catalog::values::kWithDataOnly;
constexpr long long kNewerFormat = 1;

constexpr const char* kArchFilesSql =
    "SELECT AF.id, AF.quadrelId, AF.archGroupId, AF.name, AF.appId, AF.fileType, AF.cTime, "
    "COALESCE((SELECT MAX(C.writeTime) FROM archChunkMapping M JOIN archChunk C "
    "ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId "
    "WHERE M.archFileId = AF.id AND M.quadrelId = AF.quadrelId), 0), AF.backupLevel, AF.flags, ? "
    "FROM archFile AF WHERE AF.jobId = ? AND AF.quadrelId = ? AND AF.isValid = 1 "
    "AND ((? & 1) = 0 OR EXISTS (SELECT 1 FROM archFileCopy AFC WHERE AFC.archFileId = AF.id "
    "AND AFC.quadrelId = AF.quadrelId AND AFC.physicalSize > 0)) "
    "ORDER BY AF.id";

int getArchFileListForJobBody(zk::db::ProcCall& call) {
    std::string list = call.textInput(3);
    list.erase(std::remove(list.begin(), list.end(), ' '), list.end());
    const auto types = parseDecimalList(list);
    if (!types) {
        call.setError("GetArchFileListForJob: the file-type list is not a list of numbers");
        return zk::db::DB_BAD_CALL;
    }
    const std::set<long long> wanted(types->begin(), types->end());
    std::vector<DBRowValues> rows;
    const DBRowValues params = {kNewerFormat, call.intInput(0), call.intInput(1), call.intInput(2) & kWithDataOnly};
    if (int rc = call.query(kArchFilesSql, params, rows)) return rc;
    for (auto& row : rows)
        if (wanted.empty() || wanted.count(zk::db::asInt64(row[out::r_fileType]))) call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("GetArchFileListForJob", &getArchFileListForJobBody, {kArchFilesSql});

}  // namespace
}  // namespace archmgr::catalog
