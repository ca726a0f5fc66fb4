/*
 * Turns a creation that made no reader into a pending reason: the reader limit keeps the error
 * code already set, while every other code is overwritten with kNoData.
 */
#include "chunkhandlers/ReaderCreation.h"

using namespace readercreation;

void reportNoReaderMade(ArchBaseError& errors, EvMessageContainer& messages, EvDebug& log, int jobId) {
    if (errors.getErrorCode() == kReaderLimit) {
        log.DebugJobLvl(kLogTag, kDetailLevel, jobId, "Reach stream reader limitation on current job.");
        messages.SetMessageID(kReaderLimitMessage, true);
        return;
    }
    log.DebugJobLvl(kLogTag, kDetailLevel, jobId, "There is no data to be copied.");
    messages.SetMessageID(kNoData, true);
    errors.setErrorCode(kNoData);
}
