// Sealing of active dedup stores before population: each dedup destination
// copy is asked once whether its active store is to be sealed and a new one
// started (archCopyStartNewSIDBStore decides). The outcome is only reported:
// nothing here fails the job.
#include "Db/Proc/archCopyStartNewSIDBStore.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"

namespace {
constexpr int kSealedEvent = 0x20000172;
// Used instead of kSealedEvent when the result row has o_recopyPartialAF set.
constexpr int kSealedAfterRecopyEvent = 0x20000173;

// Why a store was not sealed, by the code the procedure returns in o_copyId.
// Each line takes the policy name, the copy name and the copy id.
struct NotSealedLine {
    // Compared with o_copyId, which holds a reason code instead of a copy id when nothing was
    // sealed.
    int code;
    bool detail;  // written only at the detail level
    const char* line;
};

// Searched from the top by code; a code without an entry gets kUnspecifiedLine. The lines are used
// as format strings with fixed arguments, so a new one must keep two %s followed by one %d, in
// that order.
constexpr NotSealedLine kNotSealedLines[] = {
    {-1, true,
     "No need to seal the active Deduplication store for storage policy [%s] copy [%s][%d]. Either the DDB "
     "availability options or DDB creation options are not configured for sealing."},
    {-2, false,
     "Unable to seal the active Deduplication store and create a new store for storage policy [%s] copy [%s][%d] "
     "because some volume is currently in use."},
    {-3, false,
     "No need to seal the active Deduplication store for storage policy [%s] copy [%s][%d]. Probably there is no "
     "data in the current store."},
    {-4, false,
     "Unable to seal the active Deduplication store and create a new store for storage policy [%s] copy [%s][%d] "
     "because some archive file is partially copied."},
    {-5, false,
     "Unable to seal the active De-duplication store and create a new store for storage policy [%s] copy [%s][%d] "
     "because it is unable to set partially copied archive files for recopy."},
    {-6, false,
     "Unable to seal the active Deduplication store and create a new store for storage policy [%s] copy [%s][%d] "
     "because store is undergoing reconstruction."},
    {-7, false,
     "Unable to seal the active De-duplication store and create a new store for storage policy [%s] copy [%s][%d] "
     "because it is not eligible for sealing."},
    {-100, true,
     "No need to perform seal store operation as storage policy [%s] copy [%s][%d] is not associated to a "
     "Deduplication store. "},
    {-200, true, "No need to perform seal store operation as storage policy [%s] copy [%s][%d] is using GDSP. "},
    {53049, false,
     "Unable to seal the active De-duplication store and create a new store for storage policy [%s] copy [%s][%d] "
     "because move is in progress for store."},
};

// Takes one argument more than the table's lines, the unmatched code itself, and so has its own
// log call.
constexpr const char* kUnspecifiedLine =
    "Unable to seal the active Deduplication store and create a new store for storage policy [%s] copy [%s][%d] "
    "because of an unspecified error. Error Code [%d]";

// Why a store was sealed: the text of the log line and the message id of the event.
struct SealedReason {
    int reason;
    const char* text;
    int messageId;
};

// Found by the reason value and not by position, so entries may stand in any order.
constexpr SealedReason kSealedReasons[] = {
    {1, "Sealed by User", 0x400001DE},
    {2, "Store is corrupted", 0x400001DF},
    {3, "Reached the data size limit", 0x400001E0},
    {4, "Reached the number of days limit", 0x400001E1},
    {5, "Passed the calendar date defined by the rule", 0x400001E2},
};
// The reason 0 here is never logged, since the log lines print the procedure's own number: an
// unlisted reason 9 appears as [9][Not specified].
constexpr SealedReason kUnspecifiedReason = {0, "Not specified", 0x400001DD};

// Returns a reference to a constant of static lifetime, so the caller may keep it without a copy.
const SealedReason& sealedReason(int reason) {
    for (const SealedReason& entry : kSealedReasons)
        if (entry.reason == reason) return entry;
    return kUnspecifiedReason;
}

}  // namespace

// The result is true whatever happens: a copy whose call fails is logged, and the loop goes on
// with the next one.
bool AMChunkReplicateHandler::sealActiveDedupStore(CopyList& copies) {
    const std::string tag = logTag("sealActiveDedupStore");
    // One procedure object serves all the copies, with new values set on each pass.
    ArchCopyStartNewSIDBStore seal(nullptr);
    for (int copyId : copies) {
        // Copies without the dedup flag are passed over without a call or a log line.
        if ((m_copyInfoMap[copyId].dedupeFlags & kDedupCopy) == 0) continue;
        seal.setValues(copyId, 0, 0);
        int state = 0;
        // Only the first row is read. A call that yields no row also gives a nonzero code and is
        // logged as an error.
        if (const int rc = getNextRow(seal, &state, -1, 0); rc != 0)
            getDebugHandler()->DebugJob(tag.c_str(), m_jobId, "%s", seal.getErrorStr(rc));
        else
            reportSealResult(tag, copyId, *seal.getDataPtr());
        // Runs after success and failure alike, so that no cursor is still open when the next pass
        // sets its values.
        seal.closeCursor();
    }
    return true;
}

// Sorts one result row into three outcomes: not sealed, which logs the reason; no new store, which
// reports nothing; and sealed, which raises an event and writes a log line.
void AMChunkReplicateHandler::reportSealResult(const std::string& tag, int copyId,
                                               const ArchCopyStartNewSIDBStore_t& result) {
    EvDebug* log = getDebugHandler();
    const CopyInfo& copy = m_copyInfoMap[copyId];
    const char* policy = copy.policyName.c_str();
    const char* name = copy.copyName.c_str();
    // Either id below 1 means that nothing was sealed. The store id has to be tested as well
    // because not every reason code is negative: 53049 in o_copyId gets into this branch only
    // through a store id below 1.
    if (result.o_SIDBStoreId < 1 || result.o_copyId < 1) {
        for (const NotSealedLine& entry : kNotSealedLines) {
            if (entry.code != result.o_copyId) continue;
            // Entries marked as detail are written at the detail level only, while the others are
            // logged through DebugJob without a level.
            if (entry.detail)
                log->DebugJobLvl(tag.c_str(), kDebugDetail, m_jobId, entry.line, policy, name, copyId);
            else
                log->DebugJob(tag.c_str(), m_jobId, entry.line, policy, name, copyId);
            return;
        }
        // Reached only when the table has no entry for the code, for example -8, which is then
        // printed at the end of the line.
        log->DebugJob(tag.c_str(), m_jobId, kUnspecifiedLine, policy, name, copyId, result.o_copyId);
        return;
    }
    // Both ids are valid but no new store is named, so the row is left without an event or a log
    // line.
    if (result.o_newSIDBStoreId <= 0) return;
    const SealedReason& reason = sealedReason(result.o_sealedReason);
    // The store name and then the reason's message id are streamed into the event before InfoEvent
    // is called; keep that order.
    m_event << result.o_SIDBStoreName << reason.messageId;
    m_event.InfoEvent(result.o_recopyPartialAF != 0 ? kSealedAfterRecopyEvent : kSealedEvent, 0, 0);
    // Tests the same flag as the event above, so the event id and the log text agree on whether
    // partial archive files were set for recopy.
    if (result.o_recopyPartialAF != 0)
        log->DebugJob(tag.c_str(), m_jobId,
                      "Sealed the active Deduplication store [%d] for storage policy [%s] copy [%s][%d] "
                      "\t\t\t\t\tafter partial archive files have been set for recopy. New store [%d]. Sealed Reason "
                      "[%d][%s]",
                      result.o_SIDBStoreId, policy, name, copyId, result.o_newSIDBStoreId, result.o_sealedReason,
                      reason.text);
    else
        log->DebugJob(tag.c_str(), m_jobId,
                      "Sealed the active Deduplication store [%d] for storage policy [%s] copy [%s][%d]. "
                      "\t\t\t\t\t\t\t\t\t\t\t\tNew store [%d]. Sealed Reason [%d][%s]",
                      result.o_SIDBStoreId, policy, name, copyId, result.o_newSIDBStoreId, result.o_sealedReason,
                      reason.text);
}
