// Stream readers of a replication job: creation, whether one more is possible
// (with the periodic repopulation that takes in new backup data), whether one
// can be reserved, and the removal of readers that hold no reservation. The
// readers live in the catalogue only; the handler keeps none of them.
#include <string>
#include <vector>

#include "Db/Proc/AMChunkReplicateCreateNewReaders.h"
#include "Db/Proc/AMChunkReplicateRemoveUnreservedReaders.h"
#include "Db/Proc/archChunkToReplicateIsReaderAvailableForReservation.h"
#include "Db/Proc/archChunkToReplicateIsRepopulateRequired.h"
#include "catalog/access/MMConfigSetting.h"
#include "chunkhandlers/base/HeldJobLock.h"
#include "chunkhandlers/base/ReaderAvailability.h"
#include "chunkhandlers/base/ReaderCreation.h"
#include "chunkhandlers/base/ReaderRemoval.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/seams/Seams.h"

namespace {

constexpr const char* kArchManagerTag = "ARCHMANAGER";

using amhx::chunkhandlers::kReaderLimit;
constexpr int kNoDataToCopy = amhx::chunkhandlers::kNoData;

}  // namespace

// The error code is not reset on entry: without a reader or a limit row, the
// code the handler held before decides between the limit and no data.
bool AMChunkReplicateHandler::createNewReaders(int jobId, int readersWanted, bool trial) {
    const std::string tag = logTag("createNewReaders");
    EvDebug* log = getDebugHandler();
    HeldJobLock lock(*this, tag, jobId);
    if (!lock) return jobLockRefused(tag, jobId);
    AMChunkReplicateCreateNewReaders procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    procedure.setValues(jobId, "", 0, 0, readersWanted, trial ? 1 : 0);
    log->DebugJobLvl(kArchManagerTag, kDebugEveryItem, jobId, "Try to get [%d] new StreamReader", readersWanted);
    bool created = false;
    const int rc = readCreatedReaders(procedure, *this, *log, m_jobId, created);
    if (rc != zk::db::DB_NO_DATA) {
        log->DebugJob(tag.c_str(), m_jobId, "Error in stored procedure AMChunkReplicateCreateNewReaders: %s",
                      procedure.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    if (!created) {
        reportNoReaderMade(*this, m_messageContainer, *log, m_jobId);
        return false;
    }
    setErrorCode(0);
    return true;
}

// A trial that meets the reader limit or a database error answers at once;
// one that finds no data still runs a due periodic check, which may bring new
// chunks for a second trial.
bool AMChunkReplicateHandler::isNewStreamReaderPossible(int jobId) {
    const std::string tag = logTag("isNewStreamReaderPossible");
    const int64_t now = zk::seams::nowSeconds();
    readReaderSettings(tag, jobId, now);
    if (!createNewReaders(jobId, 1, true) && (getErrorCode() == kReaderLimit || getErrorCode() == kDatabaseErrorCode)) {
        setErrorCode(kNoDataToCopy);
        return false;
    }
    if (repopulateCheckDue(now) && repopulatedWithNewBackups(tag, jobId, now)) {
        setErrorCode(0);
        if (createNewReaders(jobId, 1, true)) return true;
        setErrorCode(kNoDataToCopy);
        return false;
    }
    return getErrorCode() <= 0;
}

void AMChunkReplicateHandler::readReaderSettings(const std::string& tag, int jobId, int64_t now) {
    if (const auto pickNew = readMMConfig(MMConfigSetting::AuxCopyPickNewBackupData)) {
        if (*pickNew > 0 && !m_pickNewBackupData) {
            getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "MMConfig to pick new jobs enabled");
            m_pickNewBackupData = true;
        }
        if (m_lastPopulateTime == 0) m_lastPopulateTime = now;
    }
    if (const auto interval = readMMConfig(MMConfigSetting::AuxCopyChunkPopulateIntervalMins))
        m_populateIntervalMins = *interval;
}

// The times are taken as 32-bit seconds; the check runs once more than the
// interval has passed. A handler whose work list is not built from new backup
// data (media refresh) never runs it: the repopulation it would start selects
// backup jobs for an auxiliary copy.
bool AMChunkReplicateHandler::repopulateCheckDue(int64_t now) const {
    if (!m_profile->picksNewBackupData) return false;
    if (!m_pickNewBackupData && !m_copyPicksNewBackupData && !m_copyNeedsRepopulate) return false;
    const int64_t elapsed = int64_t{static_cast<int32_t>(now)} - static_cast<int32_t>(m_lastPopulateTime);
    return elapsed > int64_t{m_populateIntervalMins} * 60;
}

// A failing question to the catalogue changes nothing.
bool AMChunkReplicateHandler::repopulatedWithNewBackups(const std::string& tag, int jobId, int64_t now) {
    m_chunksInserted = false;
    m_lastPopulateTime = now;
    EvDebug* log = getDebugHandler();
    log->DebugJob(tag.c_str(), jobId, "attempting repopulate check to pick new backup jobs.");
    ArchChunkToReplicateIsRepopulateRequired required(nullptr);
    required.setQueryTimeout(getQueryTimeout());
    required.setValues(jobId);
    if (getOneRow(required, false, -1, 0) == zk::db::DB_OK && required.getDataPtr()->retCode == 0 &&
        required.getDataPtr()->repopulate > 0) {
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                         "repopulating archChunkToReplicate table with new backup Jobs data.");
        repopulate(false, true);
    }
    return isChunksInserted();
}

bool AMChunkReplicateHandler::isReaderAvailableForReservation(int jobId) {
    ArchChunkToReplicateIsReaderAvailableForReservation procedure(nullptr);
    procedure.setQueryTimeout(getQueryTimeout());
    return askReaderAvailable(procedure, *getDebugHandler(), jobId);
}

bool AMChunkReplicateHandler::removeUnreservedReaders(int jobId, std::vector<int>* readerIds) {
    return removeReadersWith<AMChunkReplicateRemoveUnreservedReaders>(jobId, readerIds,
                                                                      "AMChunkReplicateRemoveUnreservedReaders", true);
}
