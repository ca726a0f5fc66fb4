// The media of the log archive files of a backup set that a log restore
// reads: those created from a job's first archive file (or the oldest
// available) up to an end time. For other server components, in process.
#include <string>
#include <vector>

#include "Db/Tbl/archFile.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ClientApplicationList.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/MediaOfArchFile.h"

using namespace amhx::afilequeries;

namespace {
constexpr const char* kTag = "ArMgrHX::getMediaListForLogRestore";
// The limit itself is still accepted: 1000 is searched, 1001 gives an empty answer.
constexpr uint64_t kHighestCopyPrecedence = 1000;

// The log archive files of an application type: their file type and whether
// only the transaction-log subclient carries them.
struct LogFiles {
    uint64_t appType;
    int fileType;
    bool transactionLogSubclientOnly;
};

// An application type that isn't listed has no log files here, and the call answers 0 for it. Type
// 77 shares file type 1 with 6, 51 and 59 but takes the files of all listed subclients.
constexpr LogFiles kLogFiles[] = {
    {2, 4, false},  {3, 4, false},  {4, 4, false},  {16, 4, false}, {22, 4, false}, {23, 4, false},
    {70, 4, false}, {80, 4, false}, {81, 4, false}, {6, 1, true},   {51, 1, true},  {59, 1, true},
    {77, 1, false},
};

// The result points into the constant table, so it stays valid and must not be freed; null means
// the type isn't listed.
const LogFiles* logFilesOf(uint64_t appType) {
    for (const LogFiles& entry : kLogFiles)
        if (entry.appType == appType) return &entry;
    return nullptr;
}
}  // namespace

// Works in three steps: find the start time, collect the ids of the log files in the range for
// each subclient, then append the media of each file. It returns the running count, or -1 on
// failure. A failure in the last step leaves the media of earlier files in the caller's list.
int ArchiveManagerHX::getMediaListForLogRestore(uint64_t quadrelId, uint64_t copyPrecedence, uint64_t appType,
                                                uint64_t backupSetId, uint64_t endTime, uint64_t jobId,
                                                std::vector<TMediaInfo>* pMediaList, uint64_t flags) {
    if (!pMediaList) {
        log().Debug(kTag, "Input pointer *pMediaList is NULL");
        return -1;
    }
    const LogFiles* logFiles = logFilesOf(appType);
    // Neither case is treated as an error: the answer is 0 media and nothing is logged.
    if (copyPrecedence > kHighestCopyPrecedence || !logFiles) return 0;
    // The three options are read once, so the same settings apply to every archive file of this
    // call.
    const MediaOptions options{getIncludeAgedDataOption(), getPreferMagneticOption(), getPreferAccessibleOption()};
    const auto backupSet = static_cast<unsigned long>(backupSetId);
    const auto precedence = static_cast<unsigned long>(copyPrecedence);

    // One object throughout: the order of the job's look-up stays for the range.
    ArchFile files(nullptr);
    files.setIsolationType(amhx::kIsolationNoTran);
    // Zero means the oldest available, since the range condition then becomes cTime >= 0. It stays
    // zero when no job is given and also when the job's look-up finds nothing.
    int startTime = 0;
    int state = 0;
    int rc;
    if (jobId != 0) {
        files.setWhere("jobId = %lld and quadrelId = %lld", amhx::idValue(jobId), amhx::idValue(quadrelId));
        // Ascending order makes the first row the job's oldest archive file, whose time is where
        // the range starts.
        files.setOrderBy("cTime asc");
        if ((rc = getNextRow(files, &state, -1, 0)) == zk::db::DB_OK) {
            startTime = files.getDataPtr()->cTime;
            // Only the first row is wanted, so the cursor is closed before the same object gets
            // the where-text of the range.
            files.closeCursor();
        } else {
            // A failed look-up is logged but doesn't end the call; the search goes on from the
            // oldest available file.
            log().Debug(kTag, "Error code: %d - %s", rc, files.getErrorStr(rc));
            log().Debug(kTag, "BackupSetId [%lu] Job [%lu]: Failed to retrieve archive files.", backupSet,
                        static_cast<unsigned long>(jobId));
        }
    }
    // Catalogue times are 32-bit values.
    const int until = static_cast<int>(endTime);
    if (startTime == 0)
        log().DebugLvl(kTag, 7, "BackupSetId [%lu] copyPrec [%lu]: Predict Media for Logs from [oldest available] to "
                       "[%lu].", backupSet, precedence, static_cast<unsigned long>(endTime));
    else
        log().DebugLvl(kTag, 7, "BackupSetId [%lu] copyPrec [%lu]: Predict Media for Logs from [%lu] to [%lu].",
                       backupSet, precedence, static_cast<unsigned long>(startTime),
                       static_cast<unsigned long>(endTime));

    // Ids and names are parallel lists: names[i] belongs to ids[i], which the subclient test below
    // relies on.
    std::vector<unsigned long> ids;
    std::vector<std::string> names;
    if (ClientApplicationList::getSubclientList(ids, names, static_cast<int>(appType), backupSetId, nullptr, 1) != 0) {
        log().Debug(kTag, "BackupSetId [%lu] copyPrec [%lu]: Failed to get subclient list.", backupSet, precedence);
        return -1;
    }
    std::vector<int> logFileIds;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (logFiles->transactionLogSubclientOnly && names[i] != LNDBTransactionLogsSubclient) continue;
        // Both ends are inclusive, so the job's first archive file is itself in the range if it
        // has the wanted file type. With a start of 100 and an end of 200, files created at 100
        // and at 200 are both taken.
        files.setWhere("appId = %lld and fileType = %d and cTime <= %d and cTime >= %d", amhx::idValue(ids[i]),
                       logFiles->fileType, until, startTime);
        // Each subclient is a new query on the same object, so the fetch state must go back to 0;
        // otherwise it would carry over from the read before.
        state = 0;
        while ((rc = getNextRow(files, &state, -1, 0)) == zk::db::DB_OK) logFileIds.push_back(files.getDataPtr()->id);
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTag, "BackupSetId [%lu] copyPrec [%lu]: Failed to retrieve archive files.", backupSet,
                        precedence);
            log().Debug(kTag, "Error code: %d - %s", rc, files.getErrorStr(rc));
            return -1;
        }
    }
    // One counter is handed to every append call and then returned, so it runs on over all files.
    int count = 0;
    for (int archFileId : logFileIds) {
        std::string error;
        rc = appendArchFileMedia(widened(archFileId), quadrelId, copyPrecedence, options, *pMediaList, flags, count,
                                 error);
        if (rc != zk::db::DB_OK) {
            log().Debug(kTag, "ArchFile [%lu] copyPrec [%lu]: Failed to retrieve media list.",
                        static_cast<unsigned long>(archFileId), precedence);
            log().Debug(kTag, "Error code: %d - %s", rc, error.c_str());
            return -1;
        }
    }
    // Zero is also the answer when no log file lies in the range.
    return count;
}
