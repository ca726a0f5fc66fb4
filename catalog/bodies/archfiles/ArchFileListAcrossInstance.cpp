// Body of the procedure archFileListAcrossInstance: the archive files of every
// instance that the job of a given archive file backed up.
//
// Inputs: archFileId, quadrelId, flags. One job writes the archive files of
// all the instances it backs up, so the list is every archive file of that
// job and deployment, valid or not, in id order; the flags change nothing
// here. An unknown archive file gives no row.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kAcrossInstanceSql =
    "SELECT AF.id, AF.quadrelId, AF.archGroupId, AF.appId, AF.fileType, AF.cTime, AF.jobId, AF.backupLevel, "
    "AF.isValid "
    "FROM archFile G JOIN archFile AF ON AF.jobId = G.jobId AND AF.quadrelId = G.quadrelId "
    "WHERE G.id = ? AND G.quadrelId = ? "
    "ORDER BY AF.id";

int archFileListAcrossInstanceBody(zk::db::ProcCall& call) {
    std::vector<zk::db::DBRowValues> rows;
    if (int rc = call.query(kAcrossInstanceSql, {call.input(0), call.input(1)}, rows)) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFileListAcrossInstance", &archFileListAcrossInstanceBody,
                                      {kAcrossInstanceSql});

}  // namespace
}  // namespace archmgr::catalog
