#include "chunkhandlers/base/StreamReaderRows.h"

#include "platform/base/LocalDeployment.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {

const char* flagText(bool flag) { return flag ? "true" : "false"; }

}  // namespace

void setReaderIdentity(AMStreamReaderInfo& reader, int readerId, int jobId, const StreamReaderShape& shape) {
    reader.streamReaderId = readerId;
    reader.jobId = jobId;
    reader.opType = shape.readerKind;
    reader.quadrelId = kLocalDeployment;
    reader.spareInt = 0;
}

void logReaderQuery(EvDebug& log, const StreamReaderQuery& query) {
    log.DebugJobLvl("ARCHMANAGER", kDebugSteps, query.jobId,
                    "Try to get StreamReader Info for JobId [%d] StoragePolicy [%d] Copy [%d] StreamReader [%d] "
                    "StreamReader Status [%d] markInitialized after lookup [%s]",
                    query.jobId, query.storagePolicyId, query.copyId, query.streamReaderId, query.readerStatus,
                    flagText(query.markInitialized));
}

void addMissingReader(EvDebug& log, const std::string& tag, const StreamReaderQuery& query,
                      const StreamReaderShape& shape, std::map<int, AMStreamReaderInfo>& readers) {
    if (query.streamReaderId <= 0 || readers.count(query.streamReaderId)) return;
    log.DebugJob(tag.c_str(), query.jobId,
                 "Failed to get StreamReader information for JobId [%d] StoragePolicy [%d] Copy [%d] "
                 "StreamReader [%d] StreamReader Status [%d] markInitialized after lookup [%s]",
                 query.jobId, query.storagePolicyId, query.copyId, query.streamReaderId, query.readerStatus,
                 flagText(query.markInitialized));
    setReaderIdentity(readers[query.streamReaderId], query.streamReaderId, query.jobId, shape);
}
