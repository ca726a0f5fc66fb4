// Body of the procedure archChunkToReplicateGetJobProgress: the progress of
// an auxiliary-copy job from its work rows, as one XML document (the XML form
// of a JobManager::ArchDataInfo) in outputXml. The document holds one entry
// per source and destination copy pair, in copy order, then the entry of the
// whole job, whose two copy ids are 0. Total data counts the rows that are to
// be copied (skipped rows are not), data processed the copied ones. The
// row's other columns carry the job's totals. The second input is not read.
#include <memory>
#include <vector>

#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/msg/JobManagerMsgs.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

// ?1 copied, ?2 skipped, ?3 job.
constexpr const char* kPairsSql =
    "SELECT SrcCopyId, DestCopyId, SUM(CASE WHEN Status = ?2 THEN 0 ELSE PhysicalSize END),"
    " SUM(CASE WHEN Status = ?1 THEN PhysicalSize ELSE 0 END)"
    " FROM ArchChunkToReplicate WHERE AdminJobId = ?3 GROUP BY SrcCopyId, DestCopyId ORDER BY SrcCopyId, DestCopyId";

std::unique_ptr<VLMessageBase> copyRef(long long copyId) {
    auto ref = std::make_unique<JobManager::ArchCopyRef>();
    ref->setNumber(JobManager::ArchCopyRef::kId, copyId);
    return ref;
}

std::unique_ptr<VLMessageBase> entry(long long srcCopyId, long long destCopyId, long long total, long long processed) {
    using Info = JobManager::ArchCopyInfo;
    auto info = std::make_unique<Info>();
    info->setRecord(Info::kSourceCopy, copyRef(srcCopyId));
    info->setRecord(Info::kDestinationCopy, copyRef(destCopyId));
    info->setNumber(Info::kDataProcessed, processed);
    info->setNumber(Info::kDataToBeProcessed, total - processed);
    info->setNumber(Info::kTotalData, total);
    return info;
}

int jobProgressBody(ProcCall& call) {
    std::vector<DBRowValues> pairs;
    const int rc = call.query(kPairsSql,
                              {static_cast<long long>(state::kCopied), static_cast<long long>(state::kSkipped),
                               call.input(0)},
                              pairs);
    if (rc != DB_OK) return rc;
    JobManager::ArchDataInfo progress;
    long long total = 0, processed = 0;
    for (const DBRowValues& pair : pairs) {
        const long long pairTotal = asInt64(pair[2]), pairProcessed = asInt64(pair[3]);
        progress.addToList(JobManager::ArchDataInfo::kCopies,
                           entry(asInt64(pair[0]), asInt64(pair[1]), pairTotal, pairProcessed));
        total += pairTotal;
        processed += pairProcessed;
    }
    progress.addToList(JobManager::ArchDataInfo::kCopies, entry(0, 0, total, processed));
    std::string xml;
    progress.serializeXml(xml);
    call.yield({xml, std::string(), 0LL, 0LL, 0LL, std::string(), total, processed, total - processed});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToReplicateGetJobProgress", &jobProgressBody, {kPairsSql});

}  // namespace
}  // namespace archmgr::catalog
