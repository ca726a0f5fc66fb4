/*
 * Turns a creation that made no reader into a pending reason and an error code.
 */
#include "chunkhandlers/base/ReaderCreation.h"

#include "frame/records/EventIds.h"
#include "platform/log/DebugLevels.h"

using namespace amhx::chunkhandlers;

void reportNoReaderMade(ArchBaseError& errors, EvMessageContainer& messages, EvDebug& log, int jobId) {
    if (errors.getErrorCode() == kReaderLimit) {
        log.DebugJobLvl(kLogTag, kDebugEveryItem, jobId, "Reach stream reader limitation on current job.");
        messages.SetMessageID(amhx::kEventReaderLimit, true);
        return;
    }
    log.DebugJobLvl(kLogTag, kDebugEveryItem, jobId, "There is no data to be copied.");
    messages.SetMessageID(kNoData, true);
    // Any code other than the limit is overwritten, so a row's own error also ends as 31.
    errors.setErrorCode(kNoData);
}
