// The valid archive files of several jobs, each marked by whether it was
// written in the format of the server after its upgrade past release 12;
// optionally only those with data on at least one copy.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Db/Cursor/rptGetHXUpgradeHist.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileListOptions.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblistings/JobAfileEntries.h"

using amhx::widened;
using namespace amhx::joblistings;

namespace {

// Turns a request's job ids and optional file types into SQL lists, reads the matching valid
// archive file rows and sends them back as one reply array. JobListQuery carries the lists between
// the steps, and a vector of JobListAfile holds the rows until their version marks are set. If the
// request wants only files with data, a second read finds the rows to remove. The upgrade history
// has to be read before marking. Database failures travel up as a result code with its text and
// end as a status in the reply.
constexpr const char* kTag = "AMHX::getArchFileListForJobList";
using archmgr::catalog::values::kWithDataOnly;
constexpr int kContentIndexedFlag = 0x40;
constexpr int kLastOldRelease = 12;

// A kept archive file with what its version mark is decided by.
struct JobListAfile {
    KeptJobAfile kept;
    int flags = 0;
    int contentIndexTime = 0;
};

struct JobListQuery {
    int quadrelId = 0;
    std::string jobs;   // "%lld" joined by ", "
    std::string types;  // "%d" joined by ", "
    std::string ids;    // the kept archive files' ids, joined by ","
};

JobListAfile keptRow(const ArchFile_t& row) {
    JobListAfile file;
    JobAfileListMsg_t& e = file.kept.entry;
    e.quadrelId = widened(row.quadrelId);
    e.archFileId = widened(row.id);
    e.archGroupId = widened(row.archGroupId);
    e.jobId = widened(row.jobId);
    e.appId = widened(row.appId);
    e.fileType = widened(row.fileType);
    e.createTime = widened(row.cTime);
    e.backupLevel = widened(row.backupLevel);
    e.flags = widened(row.flags);
    file.kept.name = row.name;
    file.flags = row.flags;
    file.contentIndexTime = row.contentIndexTime;
    return file;
}

// Runs the archive file table's read and hands each row to take: 0 when the
// rows ended, else the failed fetch's result with its text.
template <class Take>
int readArchFiles(ArchFile& table, Take take, std::string& error) {
    int state = 0, rc;
    while ((rc = getNextRow(table, &state, -1, 0)) == zk::db::DB_OK) take(*table.getDataPtr());
    // The loop stops on errors too, so only DB_NO_DATA counts as a normal end. Rows read before a
    // failure have already been handed to take.
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    error = table.getErrorStr(rc);
    return rc;
}

int readJobFiles(const JobListQuery& q, std::vector<JobListAfile>& files, std::string& error) {
    ArchFile table(nullptr);
    table.setIsolationType(amhx::kIsolationNoTran);
    // No types means no type filter. That case needs its own clause because SQL does not accept an
    // empty IN list.
    if (q.types.empty())
        table.setWhere("quadrelId = %d AND jobId IN (%s) AND isValid = 1", q.quadrelId, q.jobs.c_str());
    else
        table.setWhere("quadrelId = %d AND jobId IN (%s) AND isValid = 1 AND filetype in (%s)", q.quadrelId,
                       q.jobs.c_str(), q.types.c_str());
    return readArchFiles(table, [&](const ArchFile_t& row) { files.push_back(keptRow(row)); }, error);
}

// Drops the kept archive files that have no data on any copy.
int dropFilesWithoutData(const JobListQuery& q, std::vector<JobListAfile>& files, std::string& error) {
    ArchFile table(nullptr);
    table.setIsolationType(amhx::kIsolationNoTran);
    // The subquery finds the kept ids with a non-empty copy, and NOT IN selects the rest. The type
    // filter is not repeated, so files that were never kept can come back too: with 5 and 6 kept,
    // only 5 having data, and 7 left out by its type, the read returns 6 and 7.
    table.setWhere(
        "quadrelId = %d AND jobId IN (%s) AND isValid = 1 AND id NOT IN (SELECT DISTINCT archFileId FROM archFileCopy "
        "WHERE archFileId IN (%s) AND quadrelId = %d AND physicalSize > 0)",
        q.quadrelId, q.jobs.c_str(), q.ids.c_str(), q.quadrelId);
    return readArchFiles(
        table,
        [&](const ArchFile_t& row) {
            auto same = std::find_if(files.begin(), files.end(), [&](const JobListAfile& f) {
                return f.kept.entry.archFileId == widened(row.id);
            });
            // A returned row may have no match, as with a file left out by its type, and erasing
            // the end iterator would be undefined behaviour. Erasing in place keeps the order of
            // the remaining files.
            if (same != files.end()) files.erase(same);
        },
        error);
}

// The install time of the first release above 12 (0 when none was installed):
// 0, else the failed fetch's result with its text.
int upgradeTime(int& installTime, std::string& error) {
    RptGetHXUpgradeHist history(nullptr);
    history.setIsolationType(amhx::kIsolationNoTran);
    history.setValues();
    installTime = 0;
    int state = 0, rc;
    while ((rc = getNextRow(history, &state, -1, 0)) == zk::db::DB_OK) {
        if (history.getDataPtr()->releaseId > kLastOldRelease) {
            installTime = history.getDataPtr()->installTime;
            history.closeCursor();
            return zk::db::DB_OK;
        }
    }
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    error = history.getErrorStr(rc);
    return rc;
}

int readJobList(const ZKA_GetArchFileListForJobListReq_t& req, JobListQuery& q, std::vector<JobListAfile>& files,
                std::string& error) {
    if (int rc = readJobFiles(q, files, error)) return rc;
    // Stopping on an empty list also spares the second query an IN list with nothing in it. On
    // this path q.ids stays empty, and the log lines show it so.
    if (!(req.options & kWithDataOnly) || files.empty()) return zk::db::DB_OK;
    std::vector<int> ids;
    // The entry holds the id sign-extended to 64 bits. Casting back restores the column's value,
    // so -5 is written as -5 and not as a huge unsigned number.
    for (const JobListAfile& f : files) ids.push_back(static_cast<int>(f.kept.entry.archFileId));
    q.ids = joinedDecimals<int>(ids.data(), static_cast<uint32_t>(ids.size()), ",");
    return dropFilesWithoutData(q, files, error);
}

void markVersions(std::vector<JobListAfile>& files, int installTime) {
    // A mark of 0 needs both the flag and a time before the install time. With an install time of
    // 1000, a flagged file with time 900 gets 0 and one with 1000 gets 1, while a file without the
    // flag gets 1 whatever its time. An install time of 0 gives 1 for any time that is not
    // negative.
    for (JobListAfile& f : files)
        f.kept.entry.versionMark =
            (f.flags & kContentIndexedFlag) == 0 || f.contentIndexTime >= installTime ? 1 : 0;
}

}  // namespace

int ArchiveManagerHX::getArchFileListForJobList(ZKA_GetArchFileListForJobListReq_t* req) {
    ZKA_GetArchFileListForJobListResp_t reply;
    const auto options = static_cast<long>(req->options);
    if (req->jobCount == 0) {
        log().Debug(kTag, "No valid jobId specified for QDID [%ld] options [%ld].", static_cast<long>(req->quadrelId),
                    options);
        reply.status = amhx::kStatusNothingFound;
        sendRequestReply(&reply, sizeof(reply));
        return static_cast<int>(reply.status);
    }
    JobListQuery q;
    std::vector<long long> jobs;  // as their column holds them
    for (uint32_t i = 0; req->jobIds && i < req->jobCount; ++i)
        jobs.push_back(amhx::idValue(static_cast<uint64_t>(req->jobIds[i])));
    q.jobs = joinedDecimals<long long>(jobs.data(), static_cast<uint32_t>(jobs.size()));
    q.types = joinedDecimals<int>(req->fileTypes, req->fileTypeCount);
    std::vector<JobListAfile> files;
    std::string error;
    int installTime = 0;
    // When this is empty no archive file query runs and rc stays DB_OK, so the request ends as
    // nothing found and not as a failure, provided the upgrade history can be read.
    const auto deployment = amhx::column32(req->quadrelId);  // a wider id names no archive file
    if (deployment) q.quadrelId = *deployment;
    int rc = deployment ? readJobList(*req, q, files, error) : zk::db::DB_OK;
    if (rc == zk::db::DB_OK) rc = upgradeTime(installTime, error);
    std::vector<KeptJobAfile> kept;
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "%s", error.c_str());
        reply.status = amhx::kStatusFailed;
    } else if (files.empty()) {
        log().Debug(kTag,
                    "No qualified archive file found for QDID [%ld] jobIds [%s] filetypes [%s] archFileIds [%s] options "
                    "[%ld].",
                    static_cast<long>(req->quadrelId), q.jobs.c_str(), q.types.c_str(), q.ids.c_str(), options);
        reply.status = amhx::kStatusNothingFound;
    } else {
        markVersions(files, installTime);
        // This empties the entries in files, so the marks must be set before it and later code has
        // to use kept.
        for (JobListAfile& f : files) kept.push_back(std::move(f.kept));
        if (!(reply.entries = entryArray(*this, kTag, 0, kept))) {
            reply.status = amhx::kStatusOutOfMemory;
        } else {
            reply.count = static_cast<uint32_t>(kept.size());
            if (diagnosticLogging > 0) {
                log().Debug(kTag,
                            "Found [%zd] archive files for quadrelid [%lu], jobIds [%s], filetypes [%s] archFileIds "
                            "[%s] options [%ld]",
                            kept.size(), static_cast<unsigned long>(req->quadrelId), q.jobs.c_str(), q.types.c_str(),
                            q.ids.c_str(), options);
                for (const KeptJobAfile& k : kept)
                    log().Debug(kTag,
                                "archFileId [%d] quadrelid [%d] archGroupId [%d] jobId [%d] createTime [%d], "
                                "filetype [%d]",
                                static_cast<int>(k.entry.archFileId), static_cast<int>(k.entry.quadrelId),
                                static_cast<int>(k.entry.archGroupId), static_cast<int>(k.entry.jobId),
                                static_cast<int>(k.entry.createTime), static_cast<int>(k.entry.fileType));
            }
        }
    }
    sendRequestReply(&reply, sizeof(reply));
    // The array must outlive the send. On the failed and empty paths entries is still null, which
    // free accepts.
    std::free(reply.entries);
    return static_cast<int>(reply.status);
}
