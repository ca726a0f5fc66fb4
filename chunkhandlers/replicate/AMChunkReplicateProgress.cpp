// Job progress of a replication job: the catalogue's progress document, and
// the job-wide totals read from it.
#include "Db/Proc/archChunkToReplicateGetJobProgress.h"
#include "chunkhandlers/base/CursorWrapper.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/msg/JobManagerMsgs.h"

namespace {

using JobManager::ArchCopyInfo;

// Whether the nested copy reference of the field is set and names no copy.
bool namesNoCopy(const VLMessageBase& entry, VLMessageBase::FieldId field) {
    // An unset reference or a reference without an id gives false: only an id that is present and
    // equal to 0 counts as naming no copy, so an incomplete entry is never taken for the job-wide
    // one.
    const VLMessageBase* ref = entry.record(field);
    const long long* id = ref ? ref->number(JobManager::ArchCopyRef::kId) : nullptr;
    return id && *id == 0;
}

// The entry of the whole job: both copy references name no copy.
const VLMessageBase* jobWideEntry(const VLMessageBase& progress) {
    // The list pointer is dereferenced unchecked, so the caller must first make sure that the
    // document has a copies list. The first match wins, and the pointer returned stays owned by
    // the document, so it must not outlive it.
    for (const auto& entry : *progress.list(JobManager::ArchDataInfo::kCopies))
        if (namesNoCopy(*entry, ArchCopyInfo::kDestinationCopy) && namesNoCopy(*entry, ArchCopyInfo::kSourceCopy))
            return entry.get();
    return nullptr;
}

}  // namespace

// For callers that need only the totals: the document text is fetched all the same and dropped
// here.
bool AMChunkReplicateHandler::getJobProgress(int jobId, int unused, long long& totalData, long long& dataProcessed,
                                             long long& dataToProcess) {
    std::string progressText;
    return getJobProgress(jobId, unused, totalData, dataProcessed, dataToProcess, progressText);
}

bool AMChunkReplicateHandler::getJobProgress(int jobId, int, long long& totalData, long long& dataProcessed,
                                             long long& dataToProcess, std::string& progressText) {
    constexpr const char* kTag = "getJobProgress";
    // Cleared before anything can fail, so the caller reads zeros after a false return and also
    // when no job-wide entry exists.
    totalData = dataProcessed = dataToProcess = 0;
    SprocWrapper<ArchChunkToReplicateGetJobProgress> progressProc("getJobProgress", nullptr);
    progressProc.getCursor()->setValues(jobId, 0);
    if (const int rc = progressProc.getXMLFromCursor(progressText, nullptr, false, true); rc != 0) {
        getDebugHandler()->DebugJob(kTag, jobId, "Failed to getJobProgress information, Error: [%d][%s]", rc,
                                    progressProc.getErrorString().c_str());
        return false;
    }
    JobManager::ArchDataInfo progress;
    // A document that parses but has no copies list is a failure too; this test is what lets
    // jobWideEntry dereference the list.
    if (progress.unserializeXml(progressText) != 0 || !progress.list(JobManager::ArchDataInfo::kCopies)) {
        getDebugHandler()->DebugJob(kTag, jobId, "Failed to unserailze the JobManager::ArchCopyInfo [%s]",
                                    progressText.c_str());
        return false;
    }
    // A missing job-wide entry is no failure: the call still returns true, with all three totals
    // at 0.
    if (const VLMessageBase* entry = jobWideEntry(progress)) {
        if (const long long* processed = entry->number(ArchCopyInfo::kDataProcessed)) dataProcessed = *processed;
        if (const long long* total = entry->number(ArchCopyInfo::kTotalData)) totalData = *total;
        // Derived rather than read from the document: a total of 500 with 200 processed leaves
        // 300.
        dataToProcess = totalData - dataProcessed;
    }
    return true;
}
