// Bodies of the job views of a storage policy: archViewJobsByPolicy (the
// jobs on the policy's copies) and archViewJobsByGlobalPolicy (the jobs on the
// copies of other policies tied to a global policy, with the names of the copy
// and its policy). One row per job and copy, the rows of one job together.
//
// Both filter as the job lists of a copy do: input 3 selects by the aged bit
// 256 (0 clear, 1 set, 2 both), input 4 by level set (1 the full levels, 2
// levels 2 and 256, else all), inputs 5 and 6 by start time (each only when
// positive). The policy view also takes a client list document (input 11; an
// empty text for all clients). The other inputs have no meaning to the views:
// they are accepted and ignored.
#include <optional>
#include <string>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

// The job and subclient columns both views begin with, up to o_attributes.
const std::string kJobColumns =
    "D.jobId, D.quadrelId, COALESCE(Q.aliasName, ''), B.dataStatus, B.totalUncompBytes, B.totalCompBytes,"
    " SUM(D.sizeOnMedia), B.nwTransBytes, COALESCE(A.clientId, 0), COALESCE(C.name, ''), COALESCE(A.appTypeId, 0),"
    " COALESCE(T.name, ''), COALESCE(A.backupSet, 0), COALESCE(S.name, ''), B.appId, COALESCE(A.subclientName, ''),"
    " COALESCE(A.instance, 0), COALESCE(I.name, ''), B.servStartDate, B.servEndDate, B.opType, B.bkpLevel, B.status,"
    " B.fullCycleNum, B.cycleSequence, B.duration, B.numStreams, B.initFrom, B.bkpattributes, ";

// The failure, size and retention columns that follow in both views.
const std::string kResultColumns =
    "B.failureReason, B.username, B.totalWriteTime, B.scanFileFailures, B.scanFolderFailures, B.backupFileFailures,"
    " B.backupFolderFailures, B.totalNumOfFiles, MAX(D.retentionFlags), MAX(D.manualRetentionEndTime),"
    " MAX(D.agedTime), ";

const std::string kJobTables =
    " JOIN JMBkpStats B ON B.jobId = D.jobId AND B.quadrelId = D.quadrelId"
    " LEFT JOIN APP_Application A ON A.id = B.appId LEFT JOIN APP_Client C ON C.id = A.clientId"
    " LEFT JOIN APP_uAGType T ON T.type = A.appTypeId LEFT JOIN APP_BackupSetName S ON S.id = A.backupSet"
    " LEFT JOIN APP_InstanceName I ON I.id = A.instance LEFT JOIN APP_Quadrel Q ON Q.id = D.quadrelId";

// Aged selector, level set, start after the begin, start before the end.
const std::string kJobFilters =
    " AND (? = 2 OR (? = 0 AND (D.disabled & 256) = 0) OR (? = 1 AND (D.disabled & 256) <> 0))"
    " AND (? <> 1 OR B.bkpLevel IN (1, 64, 128, 1024, 16384, 32768)) AND (? <> 2 OR B.bkpLevel IN (2, 256))"
    " AND (? <= 0 OR B.servStartDate >= ?) AND (? <= 0 OR B.servStartDate <= ?)";

const std::string kJobOrder =
    " GROUP BY D.quadrelId, D.jobId, D.archGrpCopyId ORDER BY D.quadrelId, D.jobId, D.archGrpCopyId";

// Content-indexing, analytics, snapshot, dedup-saving, stub, search-engine,
// index-backup and encryption marks are not kept by this catalogue: 0 or empty.
const std::string kPolicyJobsSql =
    "SELECT " + kJobColumns + "B.bkpAttributesEx, " + kResultColumns +
    "0, 0, MIN(D.dataType), B.cIndexTime, 0, 0, 0, 0, D.archGrpCopyId, 0, '', '', 0, 0, COALESCE(C.displayName, '')"
    " FROM JMJobDataStats D" + kJobTables + " WHERE D.archGrpId = ?" + kJobFilters +
    " AND (? = 0 OR A.clientId IN (SELECT value FROM json_each(?)))" + kJobOrder;

const std::string kGlobalPolicyJobsSql =
    "SELECT " + kJobColumns + kResultColumns + "D.archGrpCopyId, G.name, P.name, 0, '', COALESCE(C.displayName, '')"
    " FROM JMJobDataStats D JOIN archGroupCopy P ON P.id = D.archGrpCopyId JOIN archGroup G ON G.id = P.archGroupId" +
    kJobTables + " WHERE D.archGrpCopyId IN (SELECT copyId FROM archCopyToGlobalPolicy WHERE globalPolicyId = ?)" +
    kJobFilters + kJobOrder;

constexpr size_t kIsAged = 2, kLevel = 3, kBegin = 4, kEnd = 5, kClients = 10;

// The parameters of kJobFilters from the inputs both views share.
DBRowValues filterParams(const ProcCall& call) {
    const DBValue aged = call.input(kIsAged), begin = call.input(kBegin), end = call.input(kEnd);
    return {aged, aged, aged, call.input(kLevel), call.input(kLevel), begin, begin, end, end};
}

// The client ids of the document as a JSON array, or nothing when the
// document is not a client list.
std::optional<std::string> clientIdArray(const std::string& document) {
    const auto rows = readXmlNumberRows(document, "ClientIdList", "Client", {"id"});
    if (!rows) return std::nullopt;
    std::string array = "[";
    for (const auto& row : *rows) array += (array.size() > 1 ? "," : "") + std::to_string(row[0]);
    return array + "]";
}

int policyJobsBody(ProcCall& call) {
    const std::string document = call.textInput(kClients);
    const auto clients = document.empty() ? std::optional<std::string>("[]") : clientIdArray(document);
    if (!clients) {
        call.setError("archViewJobsByPolicy: the client list is not a list of Client elements with an id");
        return DB_BAD_CALL;
    }
    DBRowValues params{call.input(0)};
    for (DBValue& value : filterParams(call)) params.push_back(std::move(value));
    params.push_back(static_cast<long long>(!document.empty()));
    params.push_back(*clients);
    return yieldQueryRows(call, kPolicyJobsSql.c_str(), params);
}

int globalPolicyJobsBody(ProcCall& call) {
    DBRowValues params{call.input(0)};
    for (DBValue& value : filterParams(call)) params.push_back(std::move(value));
    return yieldQueryRows(call, kGlobalPolicyJobsSql.c_str(), params);
}

const ProcRegistrar policyRegistrar("archViewJobsByPolicy", &policyJobsBody, {kPolicyJobsSql});
const ProcRegistrar globalRegistrar("archViewJobsByGlobalPolicy", &globalPolicyJobsBody, {kGlobalPolicyJobsSql});

}  // namespace
}  // namespace archmgr::catalog
