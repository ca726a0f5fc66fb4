// Bodies of the procedures that pin jobs on a copy and bring aged jobs back:
// archPinJobsOnCopy and archUnageJobs. Both read the job or media list from
// the document they are handed; its values reach SQL only as parameters.
//
// A pin holds a job on a copy the way manual retention does: disabled bit 2
// with the end of the hold in manualRetentionEndTime; unpinning clears both.
// Only data that is on the copy and not aged (status 100, bit 256 clear) can
// be pinned. Unaging clears the aged bit 256 and the aged time of the job's
// rows on the copy; a job whose media were already deleted there cannot come
// back and is listed as not unaged, like a job that has no rows on the copy.
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr long long kUnreadable = -4;  // a document or mode the body cannot read
constexpr long long kNotOnCopy = 9;    // a listed job is not available on its copy
constexpr long long kJobsMode = 1;
constexpr long long kMediaMode = 2;

constexpr const char* kPinSql =
    "UPDATE JMJobDataStats SET disabled = (disabled | 2), manualRetentionEndTime = ?"
    " WHERE jobId = ? AND quadrelId = ? AND archGrpCopyId = ? AND status = 100 AND (disabled & 256) = 0";
constexpr const char* kUnpinSql =
    "UPDATE JMJobDataStats SET disabled = (disabled & ~2), manualRetentionEndTime = 0"
    " WHERE jobId = ? AND quadrelId = ? AND archGrpCopyId = ? AND status = 100 AND (disabled & 256) = 0";

// Rows of the job on the copy, and whether its media were deleted there.
constexpr const char* kJobOnCopySql =
    "SELECT COUNT(*), COALESCE(MAX(mediaDeletedTime > 0), 0) FROM JMJobDataStats"
    " WHERE jobId = ? AND quadrelId = ? AND archGrpCopyId = ?";
constexpr const char* kUnageSql =
    "UPDATE JMJobDataStats SET disabled = (disabled & ~256), agedTime = 0"
    " WHERE jobId = ? AND quadrelId = ? AND archGrpCopyId = ? AND (disabled & 256) <> 0";
// The jobs, with their copies, that have a chunk on a volume of the medium.
constexpr const char* kJobsOnMediumSql =
    "SELECT DISTINCT M.jobId, M.quadrelId, M.archCopyId FROM MMVolume V"
    " JOIN archChunk C ON C.volumeId = V.VolumeId"
    " JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId"
    " WHERE V.MediaId = ? ORDER BY M.jobId, M.quadrelId, M.archCopyId";

// Inputs: pin (non-zero) or unpin (0), the end of the hold (seconds since
// 1970; 0 none), who asked (not read here), the document. Output: r_retVal 0,
// 9 when a listed job is not available on its copy (the others are still
// pinned), -4 for a document that cannot be read.
int archPinJobsOnCopyBody(ProcCall& call) {
    const auto jobs = readXmlNumberRows(call.textInput(3), "NimbraOperations_PinJobs", "JobInfo",
                                        {"jobId", "quadrelId", "archGrpCopyId"});
    if (!jobs) {
        call.yield({kUnreadable});
        return DB_OK;
    }
    const bool pin = call.intInput(0) != 0;
    long long status = 0;
    for (const auto& job : *jobs) {
        const int rc = pin ? call.exec(kPinSql, {call.input(1), job[0], job[1], job[2]})
                           : call.exec(kUnpinSql, {job[0], job[1], job[2]});
        if (rc != DB_OK) return rc;
        if (call.changes() == 0) status = kNotOnCopy;
    }
    call.yield({status});
    return DB_OK;
}

using JobCopy = std::tuple<long long, long long, long long>;  // job, deployment, copy

// The job copies the call names: the document's jobs, or the jobs on its media.
int listedJobCopies(ProcCall& call, std::vector<JobCopy>& out) {
    const std::string document = call.textInput(2);
    if (call.intInput(0) == kJobsMode) {
        const auto rows = readXmlNumberRows(document, "NimbraOperations_UnageJobs", "JobInfo",
                                            {"jobId", "quadrelId", "archCopyId"});
        if (!rows) return -1;
        for (const auto& row : *rows) out.emplace_back(row[0], row[1], row[2]);
        return DB_OK;
    }
    const auto media = call.intInput(0) == kMediaMode
                           ? readXmlNumberRows(document, "NimbraOperations_UnageJobs", "MediaInfo", {"mediaId"})
                           : std::nullopt;
    if (!media) return -1;
    for (const auto& medium : *media) {
        std::vector<DBRowValues> rows;
        if (const int rc = call.query(kJobsOnMediumSql, {medium[0]}, rows)) return rc;
        for (const auto& row : rows) out.emplace_back(asInt64(row[0]), asInt64(row[1]), asInt64(row[2]));
    }
    return DB_OK;
}

// Brings one job back on one copy: false when it cannot come back.
int unageJobCopy(ProcCall& call, const JobCopy& job, bool& unaged) {
    const auto& [jobId, quadrelId, copyId] = job;
    DBRowValues found;
    if (const int rc = call.queryOne(kJobOnCopySql, {jobId, quadrelId, copyId}, found)) return rc;
    unaged = asInt64(found[0]) > 0 && asInt64(found[1]) == 0;
    return unaged ? call.exec(kUnageSql, {jobId, quadrelId, copyId}) : DB_OK;
}

// Inputs: mode (1 a JobInfo document, 2 a MediaInfo one), who asked (not
// read here), the document, 0. Output: r_retVal 0 or -4 (with
// r_errorString) for a document or mode that cannot be read;
// r_unAgeFailedJobList the ids of the jobs not unaged, joined by commas, or
// null when every job came back.
int archUnageJobsBody(ProcCall& call) {
    std::vector<JobCopy> jobs;
    const int listed = listedJobCopies(call, jobs);
    if (listed == -1) {
        call.yield({kUnreadable, std::string("archUnageJobs: the unage document or its mode cannot be read"),
                    DBValue()});
        return DB_OK;
    }
    if (listed != DB_OK) return listed;
    std::set<long long> failed;
    for (const auto& job : jobs) {
        bool unaged = false;
        if (const int rc = unageJobCopy(call, job, unaged)) return rc;
        if (!unaged) failed.insert(std::get<0>(job));
    }
    std::string failedList;
    for (const long long jobId : failed) failedList += (failedList.empty() ? "" : ",") + std::to_string(jobId);
    call.yield({0LL, std::string(), failedList.empty() ? DBValue() : DBValue(failedList)});
    return DB_OK;
}

const ProcRegistrar pinRegistrar("archPinJobsOnCopy", &archPinJobsOnCopyBody, {kPinSql, kUnpinSql});
const ProcRegistrar unageRegistrar("archUnageJobs", &archUnageJobsBody,
                                   {kJobOnCopySql, kUnageSql, kJobsOnMediumSql});

}  // namespace
}  // namespace archmgr::catalog
