// Whether a data-verification job can have one more stream reader: a trial
// creation, and at most once per populate interval a question to the
// catalogue whether new backup jobs must be taken in, after which a
// repopulation that brought chunks earns a second trial.
#include <cstdint>
#include <string>

#include "Db/Proc/archChunkToVerify2IsRepopulateRequired.h"
#include "catalog/access/MMConfigSetting.h"
#include "chunkhandlers/base/ReaderCreation.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/seams/Seams.h"

// A trial that meets the reader limit or a database error answers at once;
// one that finds no data still runs a due check, which may bring new chunks
// for a second trial.
bool AMChunkVerifyHandler::isNewStreamReaderPossible(int jobId) {
    using amhx::chunkhandlers::kNoData;
    const int64_t now = zk::seams::nowSeconds();
    if (const auto interval = readMMConfig(MMConfigSetting::AuxCopyChunkPopulateIntervalMins))
        m_populateIntervalMins = *interval;
    if (!createNewReaders(jobId, 1, true) &&
        (getErrorCode() == amhx::chunkhandlers::kReaderLimit || getErrorCode() == kDatabaseErrorCode)) {
        setErrorCode(kNoData);
        return false;
    }
    if (repopulateCheckDue(now) && repopulatedWithNewBackups(jobId, now)) {
        setErrorCode(0);
        if (createNewReaders(jobId, 1, true)) return true;
        setErrorCode(kNoData);
        return false;
    }
    return getErrorCode() <= 0;
}

// No check is due while new backups are skipped, unless the job verifies in
// batches. The seconds since the last check are taken as a 32-bit number.
bool AMChunkVerifyHandler::repopulateCheckDue(int64_t now) const {
    if (m_skipNewBackups != 0 && !m_batchingSelected) return false;
    const int64_t elapsed = static_cast<int32_t>(now - m_lastPopulateTime);
    return elapsed > int64_t{m_populateIntervalMins} * 60;
}

// A failing question to the catalogue, or a failing repopulation, changes nothing here.
bool AMChunkVerifyHandler::repopulatedWithNewBackups(int jobId, int64_t now) {
    const std::string tag = logTag("isNewStreamReaderPossible");
    m_chunksInserted = false;
    m_lastPopulateTime = now;
    EvDebug* log = getDebugHandler();
    ArchChunkToVerify2IsRepopulateRequired required(nullptr);
    required.setQueryTimeout(getQueryTimeout());
    log->DebugJob(tag.c_str(), jobId, "attempting repopulate check to pick new backup jobs.");
    required.setValues(jobId, m_skipNewBackups);
    if (getOneRow(required, false, -1, 0) == zk::db::DB_OK && required.getDataPtr()->retCode == 0 &&
        required.getDataPtr()->repopulate > 0) {
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                         "repopulating archChunkToVerify2 table with new backup Jobs data.");
        repopulate(false, true);
    }
    return isChunksInserted();
}
