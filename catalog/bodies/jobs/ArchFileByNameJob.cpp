// Body of the procedure archFileByNameJob: the archive files of a subclient
// that carry a name, with the copy to read each from.
//
// Inputs: application id, archive file name, deployment id, job id, copy
// precedence, include-aged, client id, instance, archive file id, from time,
// to time. One row per valid archive file of the application with exactly
// that name; the deployment, job, client, instance, archive file id and the
// two times narrow the search only when above 0 (the times bound the creation
// time, both included). Each comes on the copy to read it from, chosen as for
// the other listings (ReadCopy.h). Rows come newest first, so that a caller
// that keeps one row per name keeps the newest.
#include <string>

#include "Db/Proc/archFileByNameJob.h"
#include "catalog/bodies/copies/ReadCopy.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input {
    kAppId,
    kName,
    kQuadrelId,
    kJobId,
    kCopyPrecedence,
    kIncludeAged,
    kClientId,
    kInstance,
    kArchFileId,
    kFromTime,
    kToTime
};

const std::string kByNameSql =
    std::string(
        "SELECT AF.id, AF.quadrelId, AF.archGroupId, AFC.archCopyId, AF.flags, AFC.flags, AFC.streamNum, AF.jobId,"
        " AF.cTime"
        " FROM archFile AF"
        " CROSS JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
        " CROSS JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId"
        " WHERE AF.name = ? AND AF.appId = ? AND AF.isValid = 1"
        " AND (? <= 0 OR AF.quadrelId = ?) AND (? <= 0 OR AF.jobId = ?) AND (? <= 0 OR AF.id = ?)"
        " AND (? <= 0 OR AF.cTime >= ?) AND (? <= 0 OR AF.cTime <= ?)"
        " AND (? <= 0 OR EXISTS (SELECT 1 FROM APP_Application APP WHERE APP.id = AF.appId AND APP.clientId = ?))"
        " AND (? <= 0 OR EXISTS (SELECT 1 FROM APP_Application APP WHERE APP.id = AF.appId AND APP.instance = ?))"
        " AND ") +
    kReadCopyCondition + " ORDER BY AF.cTime DESC, AF.id DESC";

int archFileByNameJobBody(ProcCall& call) {
    DBRowValues params{call.textInput(kName), call.input(kAppId)};
    // Each narrowing input twice: once for "0 or less", once for the match.
    for (int input : {kQuadrelId, kJobId, kArchFileId, kFromTime, kToTime, kClientId, kInstance}) {
        params.push_back(call.input(input));
        params.push_back(call.input(input));
    }
    const DBValue& precedence = call.input(kCopyPrecedence);
    params.insert(params.end(), {call.input(kIncludeAged), precedence, precedence});
    return yieldQueryRows(call, kByNameSql.c_str(), params);
}

const ProcRegistrar registrar("archFileByNameJob", &archFileByNameJobBody, {kByNameSql});

}  // namespace
}  // namespace archmgr::catalog
