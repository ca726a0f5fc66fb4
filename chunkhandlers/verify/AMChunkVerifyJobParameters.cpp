// The job parameters of a data-verification job: the job options of its
// task (which jobs and media it verifies, the dedup store and the kind of a
// dedup-database run, the job time window), the settings that shape them and
// the copies it verifies with their properties.
#include <cstdint>

#include "Db/Proc/archChunktoVerify2CopyProperties.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/MMConfigSetting.h"
#include "chunkhandlers/base/CopyPropertiesRead.h"
#include "chunkhandlers/base/JobOptionSet.h"
#include "chunkhandlers/base/PolicyCopyRow.h"
#include "chunkhandlers/base/StoreCopy.h"
#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBtable.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/msg/MediaEntity.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

// Job options of the task.
constexpr int kVerifySelectionOption = 0x4d476cf6;
constexpr int kMediaListOption = 0x10ca0dbc;
constexpr int kSourceStoreOption = 0x0daef5d7;
constexpr int kDedupDatabaseKindOption = 0x605fd9ed;
constexpr int kIncrementalOption = 0x58f171b6;
constexpr int kPreferredSourceMediaAgentOption = 0x5d399495;
constexpr int kBatchingOption = 0x62a53352;
constexpr int kVerifyFromOption = 0x6b68c203;
constexpr int kVerifyTillOption = 0x1b50ba32;

constexpr int kIncrementalDedupDatabase = 2;
constexpr int kSpaceReclamationKind = 4;

// Why archChunktoVerify2CopyProperties says the job cannot run: the lines and pending reasons.
using amhx::chunkhandlers::CopyErrorLine;
// Codes 4 and 5 log the same line and differ only in the pending reason, so the two rows can't be
// merged.
constexpr amhx::chunkhandlers::CopyErrorRule kCopyErrors[] = {
    {2, CopyErrorLine::CopyGone, 0xd000047},     {3, CopyErrorLine::DefaultSnapCopy, 0xd000075},
    {4, CopyErrorLine::NoActiveCopy, 0xd000045}, {5, CopyErrorLine::NoActiveCopy, 0xd0000b3},
    {6, CopyErrorLine::WrapperText, 0},
};

// What the verification-selection option picks, with its log line.
struct SelectionChoice {
    // A set of bits, not a running number: the entry for both kinds of jobs holds 1 | 8 = 9.
    int selection;
    const char* line;
};
// The option's raw value is the index into this table, so the order of the rows is part of the
// option's meaning: 0 gives selection 1, 1 gives 9 and 2 gives 8. A new choice can only go at the
// end.
constexpr SelectionChoice kSelections[] = {
    {AMChunkVerifyHandler::kToBeVerifiedJobs, "Job option: For to be verified jobs."},
    {AMChunkVerifyHandler::kToBeVerifiedJobs | AMChunkVerifyHandler::kExpiredJobs,
     "Job option: For to be verified and expired jobs."},
    {AMChunkVerifyHandler::kExpiredJobs, "Job option: For expired jobs."},
};

// The flags of the plain dedup-database kinds (1 and 4 read more), with their log lines.
struct KindChoice {
    int kind;
    int flags;
    const char* line;
};
// Kind 1 has no row because its flags depend on a setting; readDedupDatabaseKind works them out
// before it searches here.
constexpr KindChoice kKinds[] = {
    {2, AMChunkVerifyHandler::kFullVerification, "Job option: Verification of Deduplication Database."},
    {3, AMChunkVerifyHandler::kCompleteVerification,
     "Job option: Complete Verification of Existing Jobs on Disk and Deduplication Database."},
    {kSpaceReclamationKind, AMChunkVerifyHandler::kDefragmentation,
     "Job option: Defragment Data on MountPath(s) for Deduplication Database."},
};

}  // namespace

// The order of the reads matters. readSourceStore replaces the job's copy and policy with those of
// the store, and readCopyProperties passes both on and tests m_sourceStoreId, so it has to come
// last. The first read that returns false ends the set-up, and the fields filled until then keep
// their values.
bool AMChunkVerifyHandler::getJobParameters(int jobId) {
    const std::string tag = logTag("getJobParameters");
    EvAdmTask task(jobId, 0, nullptr);
    if (!AMChunkHandler::getJobParameters(jobId)) return false;
    if (!readVerifySelection(task, tag, jobId) || !readMediaList(task, tag, jobId) ||
        !readSourceStore(task, tag, jobId) || !readDedupDatabaseKind(task, tag, jobId))
        return false;
    // These two return nothing because an option that is not set is no error: the field it would
    // fill keeps its earlier value.
    readStoreOptions(task, tag, jobId);
    if (m_initArg2 == kDataVerification) readDataVerificationOptions(task, tag, jobId);
    return readCopyProperties(tag, jobId);
}

bool AMChunkVerifyHandler::readVerifySelection(EvTask& task, const std::string& tag, int jobId) {
    unsigned long long raw = 0;
    // An option that can't be read, or whose value is negative as a signed number, counts as not
    // given: m_verifySelection stays as it was and the set-up goes on. A value past the table,
    // such as 3, does fail the job's set-up.
    if (task.getOptionULong(kVerifySelectionOption, raw) != 0 || static_cast<long long>(raw) < 0) return true;
    if (raw >= std::size(kSelections)) {
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "Unknown option for Data verification.");
        return false;
    }
    m_verifySelection = kSelections[raw].selection;
    getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "%s", kSelections[raw].line);
    return true;
}

// Fills m_mediaIdList from the option's serialized entities. A job without the option succeeds
// with the list untouched, while a single entity that can't be read fails the whole read, so the
// job never runs on part of the media it names.
bool AMChunkVerifyHandler::readMediaList(EvTask& task, const std::string& tag, int jobId) {
    std::vector<std::string> media;
    if (task.getOptionStringList(kMediaListOption, media) != 0) return true;
    EvDebug* log = getDebugHandler();
    for (const std::string& text : media) {
        if (VLMessageBase::Initialize() != 0) {
            log->DebugJob(tag.c_str(), jobId, "Error. Failed to initialize media Entity");
            return false;
        }
        ZkEntities::MediaEntity entity;
        if (entity.unserialize(text) != 0) {
            log->DebugJob(tag.c_str(), jobId, "Error. Failed to unserialize media Entity");
            return false;
        }
        // The entity carries the id as a 64-bit field, kept whole: a media id
        // too wide for its column marks no medium's jobs, never those of its
        // low half.
        m_mediaIdList.push_back(static_cast<uint64_t>(entity.mediaId()));
    }
    // An option that is present but holds no entries ends up here too and restricts nothing, the
    // same as no option at all. The completion side relies on this: repopulate tests the list for
    // emptiness to tell a job on given media from the others.
    log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "%s",
                     m_mediaIdList.empty() ? "Media List Empty. All Picked jobs will be verified"
                                           : "Job option: Verify data in given media.");
    return true;
}

bool AMChunkVerifyHandler::readSourceStore(EvTask& task, const std::string& tag, int jobId) {
    long long storeId = 0;
    // Without the option m_sourceStoreId keeps its 0, the mark of a plain data verification that
    // copyList and readCopyProperties test.
    if (!jobOptionSet(task, kSourceStoreOption, storeId)) return true;
    getDebugHandler()->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Source Dedup Store ID [%lld].",
                                   storeId);
    const auto store = amhx::chunkhandlers::storeOption(storeId, getDebugHandler(), tag, jobId);
    m_sourceStoreId = store.value_or(0);
    ArchGroupCopy_t copy;
    // An id that storeOption turns down leaves the store at 0 and skips the catalogue read, since
    // the test stops at the first failure. Both cases are reported as a database failure.
    if (!store || !amhx::chunkhandlers::readStoreCopy(m_sourceStoreId, copy, getDebugHandler(), tag, jobId)) {
        setDatabaseFailure();
        return false;
    }
    // From here on the job works on the store's copy and policy, whatever was held in these fields
    // before.
    m_archCopyId = copy.id;
    m_archGroupId = copy.archGroupId;
    return true;
}

bool AMChunkVerifyHandler::readDedupDatabaseKind(EvTask& task, const std::string& tag, int jobId) {
    long long kind = 0;
    if (!jobOptionSet(task, kDedupDatabaseKindOption, kind)) return true;
    m_ddbVerifyKind = static_cast<int>(kind);
    EvDebug* log = getDebugHandler();
    if (m_ddbVerifyKind == 1) {
        // Quick verification also checks the jobs on disk unless the setting turns that off.
        const std::optional<int> simplified = readMMConfig(MMConfigSetting::RunDV2Simplified);
        // A missing setting counts as on. Missing or 1 gives the flags 0x1 | 0x20 = 0x21; 0 gives
        // 0x1 alone.
        const bool withJobsOnDisk = !simplified || *simplified >= 1;
        m_ddbVerifyFlags = kQuickVerification | (withJobsOnDisk ? kQuickWithJobsOnDisk : 0);
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "%s",
                         withJobsOnDisk ? "Job option: Quick Verf. of Existing Jobs on Disk and DDB."
                                        : "Job option: Quick Verification of Deduplication Database.");
        return true;
    }
    for (const KindChoice& choice : kKinds) {
        if (choice.kind != m_ddbVerifyKind) continue;
        m_ddbVerifyFlags = choice.flags;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "%s", choice.line);
    }
    // Only kind 4 has options of its own to read, and their failure fails the set-up; the other
    // kinds are done once their flags are set.
    return m_ddbVerifyKind != kSpaceReclamationKind || readSpaceReclamationOptions(task, tag, jobId);
}

void AMChunkVerifyHandler::readStoreOptions(EvTask& task, const std::string& tag, int jobId) {
    EvDebug* log = getDebugHandler();
    long long value = 0;
    // Being set is not enough for this option: only the value 2 makes the run incremental, and
    // another value is passed over without a log line.
    if (jobOptionSet(task, kIncrementalOption, value) && value == kIncrementalDedupDatabase) {
        m_incrementalDdb = 1;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Incremental DDB.");
    }
    if (jobOptionSet(task, kPreferredSourceMediaAgentOption, value)) {
        m_preferredSourceMediaAgentId = static_cast<int>(value);
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Preferred Source MediaAgent ID [%d].",
                         m_preferredSourceMediaAgentId);
    }
}

void AMChunkVerifyHandler::readDataVerificationOptions(EvTask& task, const std::string& tag, int jobId) {
    EvDebug* log = getDebugHandler();
    unsigned long notPickNew = 0;
    ZKPlatformInfo().getNumber("Hubrix", "DV_NOT_PICK_NEW_BACKUPS", &notPickNew);
    if (notPickNew != 0) {
        m_skipNewBackups = 1;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId,
                         "Skipping new ongoing backup jobs because DV_NOT_PICK_NEW_BACKUPS registry key is present");
    }
    long long value = 0;
    // The value is not looked at once jobOptionSet says yes, which is why the log line prints a
    // fixed 1.
    if (jobOptionSet(task, kBatchingOption, value)) {
        m_batchingSelected = true;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Batching Selectd [%d].", 1);
    }
    // A start time alone opens the window upwards, and the till option has to be read afterwards
    // so that it can narrow it again. From 1000 alone gives 1000 to kOpenTillTime; with till 2000
    // it gives 1000 to 2000. Till alone leaves the start at 0, unset.
    if (jobOptionSet(task, kVerifyFromOption, value)) {
        m_verifyFromTime = value;
        m_verifyTillTime = kOpenTillTime;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Verify jobs from [%lu].",
                         static_cast<unsigned long>(value));
    }
    if (jobOptionSet(task, kVerifyTillOption, value)) {
        m_verifyTillTime = value;
        log->DebugJobLvl(tag.c_str(), kDebugDetail, jobId, "Job option: Verify jobs till [%lu].",
                         static_cast<unsigned long>(value));
    }
    // Kept in seconds, whereas m_populateIntervalMins is in minutes, so code that compares the two
    // must convert.
    m_lastPopulateTime = zk::seams::nowSeconds();
}

bool AMChunkVerifyHandler::readCopyProperties(const std::string& tag, int jobId) {
    using Row = ArchChunktoVerify2CopyProperties_t;
    // The shared reader gets the policy and copy to ask for, the error rules above and a callback
    // that turns a row into a map entry. The callback captures by reference and writes to this
    // handler, so it must not outlive the call.
    return amhx::chunkhandlers::readJobCopyProperties<ArchChunktoVerify2CopyProperties>(
        {getDebugHandler(), m_messageContainer, kCopyErrors, tag, jobId, m_archGroupId, m_archCopyId},
        [&](const Row& row) {
            CopyInfo copy;
            amhx::chunkhandlers::fillPolicyCopyInfo(copy, row);
            copy.srcCopyId = row.srcCopyId;
            copy.archCheckValidPeriod = row.archCheckValidPeriod;
            copy.archCheckValidPeriodType = row.archCheckValidPeriodType;
            // A dedup-database run reads its store's copy by segments.
            if (m_initArg2 == kDedupDatabaseRun && m_sourceStoreId > 0) copy.spFlags |= kDynamicStreamAllocation;
            // Keyed by the copy's id, so a row for an id already in the map replaces its entry.
            // Nothing is removed here: copies from an earlier read stay, and copyList and the
            // archive-check update go over them as well.
            m_copyInfoMap[row.id] = copy;
        });
}
