// The archive file names of a job.
#include <string>
#include <vector>

#include "Db/Cursor/archFileNameByJobId.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/ListReply.h"
#include "service/joblookups/JobLookupsMsgs.h"
#include "service/joblookups/RowReader.h"

namespace {
// Looks up the archive file names recorded for one job and sends them as a list reply. The names
// are first copied out of the cursor into strings, so the outcome is known and logged before any
// reply entry is built. sendListReply then gets the failure flag, the names and two callbacks, one
// that fills an entry and one that frees its text.
constexpr const char* kTag = "AMHX::getArchFileNameListByJob";
constexpr uint64_t kReplyCode = 0x0D00007D;
}  // namespace

int ArchiveManagerHX::getArchFileNameListByJob(GetAfileNameListByJobArgsHX_t* args) {
    ArchFileNameByJobId cursor(nullptr);
    std::vector<std::string> names;
    int rc = zk::db::DB_NO_DATA;  // a job or deployment too wide for its column has no archive files
    if (const auto ids = amhx::columns32(args->jobId, args->quadrelId)) {
        cursor.setValues((*ids)[0], (*ids)[1]);
        rc = amhx::joblookups::readEveryRow(cursor, [&](const ArchFileNameByJobId_t& row) {
            names.emplace_back(row.r_afileName);
            return true;
        });
    }
    // Reading to the end finishes with DB_NO_DATA, so that is the success value here, and any
    // other result is a failure. Ids that do not fit keep the initial DB_NO_DATA and give an empty
    // list.
    const bool failed = rc != zk::db::DB_NO_DATA;
    const auto job = static_cast<unsigned long>(args->jobId);
    if (failed)
        log().Debug(kTag, "Failed to find archive file for job [%lu]: %s", job, cursor.getErrorStr(rc));
    else if (names.empty())
        log().Debug(kTag, "No qualified archive file found for job [%lu]", job);
    else
        log().Debug(kTag, "Total [%d] archive file names found for job [%lu]", static_cast<int>(names.size()), job);
    ZKA_GetAfileNameListByJobResp_t reply;
    return amhx::sendListReply<NameStringMsg_t>(
        *this, kReplyCode, &reply, sizeof(reply), amhx::ListReplyFields{reply.count, reply.entries, reply.status},
        failed, names,
        [](NameStringMsg_t& entry, const std::string& name) { entry.name = amhx::replyText(name.c_str()); },
        [](NameStringMsg_t& entry) { std::free(entry.name); });
}
