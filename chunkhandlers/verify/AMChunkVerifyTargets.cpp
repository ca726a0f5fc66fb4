// The dedup-database targets of a verification job that names a source dedup
// store: the cloud pre-check of a defragmentation, the catalogue's choice of
// media agents, and the store's mark as under verification. Each failure
// leaves the target's own pending reason and the error code kTargetFailed.
#include <cstdarg>
#include <cstdio>

#include "Db/Proc/IsCloudLibraryConfiguredOnStore.h"
#include "Db/Proc/archChunkToVerifyPopulateMAsForDDBDataVerification.h"
#include "catalog/access/IDXSIDBStoreDB.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "frame/records/EventIds.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/mm/ErrorTrans.h"
#include "platform/mm/MMDebug.h"

namespace {

// Pending reason for the case where marking the store answers -1, which takes this fixed message,
// not one translated from an error code.
constexpr int kStoreUnreadableMessage = 0x3E0009B2;

// The number in reason is matched against a procedure's answer, line goes to the job log and
// message becomes the pending reason. Two reasons may share a message yet log different lines, as
// 1 and 8 do with 0x5000009B.
struct Refusal {
    int reason;
    const char* line;
    int message;
};

constexpr const char* kMicroPruningOff =
    "Micro pruning is not enabled on some/all of the mountpath(s) to run Defrag phase on DDB, Please enable using "
    "mountpah properties.";
constexpr const char* kNoPrunerAgent =
    "Pruner media agent not found to run Defrag phase on DDB, Please configure pruner media agent.";
constexpr const char* kSourceNotPruner =
    "Selected source media agent is not a Pruner media agent to run Defrag phase on DDB, Please configure pruner "
    "media agent.";

// o_retVal of a cloud store before a defragmentation.
constexpr Refusal kCloudRefusals[] = {
    {1, kMicroPruningOff, 0x50000116},
    {2, kNoPrunerAgent, 0x50000111},
    {3, kSourceNotPruner, 0x50000117},
};

// retVal of the media-agent choice; compared as a whole number.
constexpr Refusal kMediaAgentRefusals[] = {
    {1,
     "All media agents hosting the libraries are below the required service pack level to run DDB based Data "
     "Verification job. Please install the latest service pack and restart the job.",
     0x5000009B},
    {2,
     "All media agents hosting the deduplication engines are below the required service pack level to run DDB "
     "based Data Verification job. Please install the latest service pack and restart the job.",
     0x5000009C},
    {3,
     "All media agents hosting the deduplication engines and libraries are below the required service pack level "
     "to run DDB based Data Verification job. Please install the latest service pack and restart the job.",
     0x5000009D},
    {4,
     "Selected source media agent does not have access to mount paths to run DDB based Data Verification job. "
     "Please select the correct media agent.",
     0x5000010C},
    {5,
     "Selected Source MediaAgent is below 11.20 version and cannot be used for the current DDB based Data "
     "Verification job. Please upgrade all Media agents that are below version 11.20 and restart the job.",
     0x50000113},
    {8,
     "All media agents hosting the libraries are below the required service pack level to run DDB based Data "
     "Verification job with Use Scalable Resource Option selected. Please install the latest service pack and "
     "restart the job.",
     0x5000009B},
    {16, kNoPrunerAgent, 0x50000111},
    {32, kSourceNotPruner, 0x50000117},
    {64, kMicroPruningOff, 0x50000116},
};

// Kept out of the tables because it applies to retVal 0 combined with allowDefragmentation 0; its
// reason field is not looked up.
constexpr Refusal kDefragBelowLevel = {
    0,
    "One or more media agents hosting the deduplication engines and libraries are below the required service pack "
    "level to run Defragment Data on MountPath(s) for Deduplication Database. Please install the latest service "
    "pack and restart the job.",
    0x500000AD};

// N is deduced, so tables of different lengths share this search. The result points into the
// static table and must not be freed; a reason without a row gives nullptr, which each caller
// treats in its own way.
template <size_t N>
const Refusal* refusalOf(const Refusal (&table)[N], int reason) {
    for (const Refusal& refusal : table)
        if (refusal.reason == reason) return &refusal;
    return nullptr;
}

}  // namespace

// The shared exit of the refusals below: it always answers false, so a caller can return its
// result directly. The arguments must match the printf-style format.
bool AMChunkVerifyHandler::targetRefused(const char* operation, int messageId, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char line[kErrorTextSize + 64];
    // A line longer than the buffer is cut, not overrun; the extra 64 bytes leave room for words
    // around an error text of kErrorTextSize.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The finished line is passed as an argument, so a percent sign inside a database error text
    // is not read as a conversion.
    getDebugHandler()->DebugJob(logTag(operation).c_str(), m_jobId, "%s", line);
    m_messageContainer.SetMessageID(messageId, true);
    setErrorCode(kTargetFailed);
    return false;
}

// True means that the job may go on, not that a cloud library exists: a store without one passes
// too. False makes initialize stop before it marks jobs or sets the chunks to verify.
bool AMChunkVerifyHandler::isCloudLibraryConfiguredOnStore() {
    constexpr const char* kOperation = "isCloudLibraryConfiguredOnStore";
    getDebugHandler()->DebugJobLvl(logTag(kOperation).c_str(), kDebugSteps, m_jobId,
                                   "Check data exist on cloud for store");
    IsCloudLibraryConfiguredOnStore cloud(nullptr);
    cloud.setValues(m_jobId, m_sourceStoreId);
    if (const int rc = getOneRow(cloud, false, -1, 0); rc != zk::db::DB_OK)
        return targetRefused(kOperation, amhx::kEventDatabaseError,
                             "Error in stored procedure IsCloudLibraryConfiguredOnStore:  %s", cloud.getErrorStr(rc));
    const IsCloudLibraryConfiguredOnStore_t& row = *cloud.getDataPtr();
    if (row.o_isCloudLibraryConfiguredOnStore != 1 || (m_ddbVerifyFlags & kDefragmentation) == 0) return true;
    // An answer absent from the table, such as 0 or 4, lets the defragmentation proceed, whereas
    // the media-agent choice refuses on every non-zero answer.
    if (const Refusal* refusal = refusalOf(kCloudRefusals, row.o_retVal))
        return targetRefused(kOperation, refusal->message, "%s", refusal->line);
    return true;
}

// Must run before setStoreFlagForDDBDataVerification, which passes on the m_allowBackup set here.
// A refusal leaves both m_allowBackup and pickV11SP20MAs as they were.
bool AMChunkVerifyHandler::populateMediagentsForDDBDataVerification(int& pickV11SP20MAs) {
    constexpr const char* kOperation = "populateMediagentsForDDBDataVerification";
    getDebugHandler()->DebugJobLvl(logTag(kOperation).c_str(), kDebugSteps, m_jobId,
                                   "Populate MediaAgents for DDB Verification");
    ArchChunkToVerifyPopulateMAsForDDBDataVerification agents(nullptr);
    agents.setValues(m_jobId, 0);
    if (const int rc = getOneRow(agents, false, -1, 0); rc != zk::db::DB_OK)
        return targetRefused(kOperation, amhx::kEventDatabaseError,
                             "Error in stored procedure ArchChunkToVerifyPopulateMAsForDDBDataVerification:  %s",
                             agents.getErrorStr(rc));
    const ArchChunkToVerifyPopulateMAsForDDBDataVerification_t& row = *agents.getDataPtr();
    // Tested only with retVal 0, so a specific refusal wins: retVal 16 with allowDefragmentation 0
    // reports the missing pruner agent instead.
    if (row.retVal == 0 && row.allowDefragmentation == 0 && (m_ddbVerifyFlags & kDefragmentation) != 0)
        return targetRefused(kOperation, kDefragBelowLevel.message, "%s", kDefragBelowLevel.line);
    if (row.retVal != 0) {
        if (const Refusal* refusal = refusalOf(kMediaAgentRefusals, row.retVal))
            return targetRefused(kOperation, refusal->message, "%s", refusal->line);
        // A non-zero answer without a row still refuses: 48 matches neither 16 nor 32, so it ends
        // here with the general database event and its number in the log.
        return targetRefused(kOperation, amhx::kEventDatabaseError,
                             "ArchError [%d] in stored procedure archChunkToVerifyPopulateMAsForDDBDataVerification.",
                             row.retVal);
    }
    m_allowBackup = row.allowBackup;
    pickV11SP20MAs = row.pickV11SP20MAs;
    return true;
}

// The last step of preparing the targets. An answer of -1 is refused whatever errorCode holds; any
// other answer is judged by errorCode alone.
bool AMChunkVerifyHandler::setStoreFlagForDDBDataVerification() {
    constexpr const char* kOperation = "setStoreFlagForDDBDataVerification";
    MMDebug debug;
    IDXSIDBStoreDB stores(debug);
    int errorCode = 0;
    if (stores.setDDBVerficationInProgress(m_sourceStoreId, true, errorCode, nullptr, m_allowBackup > 0) == -1)
        return targetRefused(kOperation, kStoreUnreadableMessage,
                             "DDB cannot be verified because failed to fetch store information.");
    if (errorCode == 0) return true;
    char text[kErrorTextSize];
    ErrorTrans::getErrorString(errorCode, text, sizeof text);
    // The pending reason is derived from the store's error code, while the log gets the translated
    // text.
    return targetRefused(kOperation, ErrorTrans::getEvEventErrorCodeID(errorCode), "%s.", text);
}
