/*
 * Turns one view or cursor row at a time into a job or side-list record. Most columns are copied
 * as they are; helpers derive the full-job bit, the archive-check status, the error text and the
 * retention end. What depends on the copy and not on the row comes in through CopyViewRules, which
 * the caller fills before it reads rows. No state is kept between calls.
 */
#include "service/jobviews/CopyJobRecordFill.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "Db/Cursor/archCheckHistoryByCopy.h"
#include "Db/Cursor/archCopyByToBeCopiedJob.h"
#include "Db/Cursor/archMediaPerJobByCopy.h"
#include "Db/Proc/archViewDRJobsByCopy.h"
#include "Db/Proc/archViewJobsByCopy.h"
#include "platform/base/ArchBaseError.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/mm/MMS2BaseError.h"
#include "retention/LocalTime.h"
#include "service/jobviews/OwnedText.h"

namespace amhx::jobviews {
namespace {

constexpr int64_t kComplete = 100;
constexpr int64_t kOutOfPlay = 1;
constexpr int64_t kFullJob = 4;
constexpr int kCheckBeforeWindow = 1;
constexpr int kKeptForGood = -1;

// Application types whose full backups are the levels 1024 and 32768; every
// other type's are 1, 64, 128 and 16384.
constexpr std::initializer_list<int64_t> kSyntheticFullTypes = {2, 3, 22, 23, 37, 61, 62, 79, 80, 103};
constexpr std::initializer_list<int64_t> kSyntheticFullLevels = {1024, 32768};
constexpr std::initializer_list<int64_t> kFullLevels = {1, 64, 128, 16384};
// Compared with o_jobStatus, a different column from o_status, the state on the copy that must be
// 100 as well.
constexpr std::initializer_list<int64_t> kFinishedJobStates = {1, 3, 14};
// States on the copy for which fillJobInfo reports a check status; 101 is not among them, so such
// a job reports 0.
constexpr std::initializer_list<int64_t> kChecked = {100, 102, 103};

bool among(std::initializer_list<int64_t> values, int64_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The event text of an archive-manager or else a media-management error code;
// empty for 0 and for a code that neither knows.
std::string errorTextOf(int code, int param) {
    if (code == 0) return {};
    // Starts empty so that a code neither class knows yields an empty text and not uninitialised
    // bytes.
    char buffer[kErrorTextSize] = "";
    // The archive-manager codes are asked first, so a code known to both gets its text from there.
    if (ArchBaseError::getEventID(code) != 0)
        ArchBaseError::getEventText(code, buffer, kErrorTextSize, param);
    else if (MMS2BaseError::getEvEventErrorCodeID(code) != 0)
        MMS2BaseError::getErrorStringForCode(code, buffer, kErrorTextSize, param);
    return buffer;
}

// Takes the state that fillJobInfo has settled, not row.o_status, so a row reset to 0 is never
// full. Application type 2 is full at level 1024 but not at level 1; a type outside the list is
// the other way round. With copyIsType2 neither type nor level counts.
bool isFullJob(const ArchViewJobsByCopy_t& row, int64_t status, bool copyIsType2) {
    if (status != kComplete || !among(kFinishedJobStates, row.o_jobStatus)) return false;
    if (copyIsType2) return true;
    return among(kSyntheticFullTypes, row.o_appTypeId) ? among(kSyntheticFullLevels, row.o_level)
                                                       : among(kFullLevels, row.o_level);
}

// The check's status, or 1 for a check of one of the expiring statuses that
// ended before the validity window began.
int64_t checkStatus(int64_t status, int64_t endTime, int64_t windowStart, std::initializer_list<int64_t> expiring) {
    // A window start of -1 or an end time of 0 switches expiry off. With a window start of 1000,
    // an expiring status that ended at 900 becomes 1, while one that ended at 1000 is kept.
    const bool expired = among(expiring, status) && windowStart > 0 && endTime > 0 && endTime < windowStart;
    return expired ? kCheckBeforeWindow : status;
}

// The local midnight that begins the day `days` days after the day of start,
// raised to the pinned end when that is later; -1 when either is -1.
int64_t retentionEnd(int64_t start, int64_t days, int64_t pinnedEnd) {
    // Tested before any arithmetic: std::max would let a computed date win over a pinned end of
    // -1, and -1 days would count back to the day before the start.
    if (days == kKeptForGood || pinnedEnd == kKeptForGood) return kKeptForGood;
    std::tm parts = amhx::retention::localParts(start);
    // Moves the calendar day instead of adding 86400 seconds per day, which would miss midnight
    // across a clock change. The day may pass the month's end: 30 January plus 5 days is day 35,
    // meaning 4 February.
    parts.tm_mday += static_cast<int>(days);
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    // A later pinned end is returned as stored, so the result need not be a midnight.
    return std::max(amhx::retention::fromLocalParts(parts), pinnedEnd);
}

}  // namespace

void fillJobInfo(JobInfoListEl_t& job, const ArchViewJobsByCopy_t& row, const CopyViewRules& rules) {
    const bool emptyOutOfPlay = !rules.isSnapCopy && (row.o_disabled & kOutOfPlay) != 0 && row.o_sizeOnMedia == 0;
    job.jobKey = {row.o_quadrelId, row.o_jobId};
    job.quadrelName = row.o_quadrelName;
    job.clientId = row.o_clientId;
    job.clientName = row.o_clientName;
    job.appTypeId = row.o_appTypeId;
    job.appTypeName = row.o_appTypeName;
    job.backupSetId = row.o_backupSetId;
    job.backupSetName = row.o_backupSetName;
    job.subClientId = row.o_subClientId;
    job.subClientName = row.o_subClientName;
    job.instanceId = row.o_instanceId;
    job.instanceName = row.o_instanceName;
    job.startTime = row.o_startTime;
    job.endTime = row.o_endTime;
    // Must be set before disabled and archCheckStatus, which read job.status and not the row. On a
    // copy that is not a snapshot copy, stored state 100 with disabled 1 and nothing on media
    // gives status 0, no added full-job bit and check status 0.
    job.status = emptyOutOfPlay ? 0 : row.o_status;
    job.opType = row.o_opType;
    job.level = row.o_level;
    job.fullCycleNum = row.o_fullCycleNum;
    job.seqNumInCycle = row.o_seqNumInCycle;
    job.duration = row.o_duration;
    job.numStreams = row.o_numStreams;
    // The bit is only ever added: a stored 2 becomes 6 for a full job, and a stored 4 stays even
    // when isFullJob says no.
    job.disabled = row.o_disabled | (isFullJob(row, job.status, rules.copyIsType2) ? kFullJob : 0);
    job.toBeCopied = row.o_toBeCopied;
    // A cutoff of -1 turns the test off; a job that started exactly at the cutoff is no longer
    // inside the delay.
    job.insideCopyDelay = rules.delayCutoff > 0 && rules.delayCutoff < row.o_startTime;
    job.initFrom = row.o_initFrom;
    job.attributes = row.o_attributes;
    job.attributesEx = row.o_attributesEx;
    job.totalWriteTime = row.o_totalWriteTime;
    job.archCheckEndTime = row.o_archCheckEndTime;
    // Only status 5 can expire here. Outside the listed states the stored check status is dropped,
    // though its end time is still reported.
    job.archCheckStatus = among(kChecked, job.status)
                              ? checkStatus(row.o_archCheckStatus, row.o_archCheckEndTime, rules.windowStart, {5})
                              : 0;
    job.errorText = errorTextOf(row.o_errorCode, rules.eventTextParam);
    job.jobCopyAttributes = row.o_jobCopyAttributes;
    job.sizeOfApplication = row.o_sizeOfApplication;
    job.sizeOfAppCompressed = row.o_sizeOfAppCompressed;
    job.sizeOfBackup = row.o_sizeOfBackup;
    job.sizeOnMedia = row.o_sizeOnMedia;
    job.sizeOfNWTransfer = row.o_sizeOfNWTransfer;
    job.userName = row.o_userName;
    job.scanFileFailures = row.o_scanFileFailures;
    job.scanFolderFailures = row.o_scanFolderFailures;
    job.bkpFileFailures = row.o_bkpFileFailures;
    job.bkpFolderFailures = row.o_bkpFolderFailures;
    job.numObjects = row.o_numObjects;
    job.extRetentionFlags = row.o_extRetentionFlags;
    job.retentionEndTime = row.o_retentionEndTime;
    job.copiedTime = row.o_copiedTime;
    job.agedTime = row.o_agedTime;
    job.jobDescription = ownedText(row.o_jobDescription);
    job.retainedBy = row.o_retainedBy;
    job.jobCopyStatus = row.o_jobCopyStatus;
    job.jobDisplayFlags = row.o_jobDisplayFlags;
    job.indexBackupJob = row.o_indexBackupJob;
    job.clientOwnerList = ownedText(row.o_clientOwnerList);
    job.lastRefreshTime = row.o_lastRefreshTime;
    job.requiredByJobIds = ownedText(row.o_RequiredByJobIds);
}

// Of the rules only windowStart and eventTextParam are read, the two that getERJobsByAGC fills.
void fillERJobInfo(ERJobInfoEl_t& job, const ArchViewDRJobsByCopy_t& row, const CopyViewRules& rules) {
    job.jobKey = {row.o_quadrelId, row.o_jobId};
    job.startTime = row.o_startTime;
    job.endTime = row.o_endTime;
    job.status = row.o_status;
    job.opType = row.o_opType;
    job.level = row.o_level;
    job.sendCount = row.o_sendCount;
    job.storagePolicyId = row.o_storagePolicyId;
    job.storagePolicy = row.o_storagePolicy;
    job.DB = row.o_DB;
    job.destination = row.o_destination;
    job.usedMedia = row.o_usedMedia;
    // Application type and o_jobStatus play no part here, so level 1024 does not add the bit.
    job.disabled = row.o_disabled | (row.o_level == 1 && row.o_status == kComplete ? kFullJob : 0);
    job.toBeCopied = row.o_toBeCopied;
    job.initFrom = row.o_initFrom;
    job.errorText = errorTextOf(row.o_errorCode, rules.eventTextParam);
    job.jobCopyAttributes = row.o_jobCopyAttributes;
    job.sizeOfApplication = row.o_sizeOfApplication;
    job.sizeOfBackup = row.o_sizeOfBackup;
    job.sizeOnMedia = row.o_sizeOnMedia;
    job.userName = row.o_userName;
    job.archCheckEndTime = row.o_archCheckEndTime;
    // Unlike in fillJobInfo, the check status is reported whatever the job's state is.
    job.archCheckStatus = checkStatus(row.o_archCheckStatus, row.o_archCheckEndTime, rules.windowStart, {4, 5});
    job.extRetentionFlags = row.o_extRetentionFlags;
    // A start on 10 March at 15:00 with 30 days gives 9 April at 00:00, unless the pinned end is
    // later or -1.
    job.retentionEndTime = retentionEnd(row.o_startTime, row.o_retentionDays, row.o_pinJobEndTime);
    job.copiedTime = row.o_copiedTime;
    job.agedTime = row.o_agedTime;
    job.jobDisplayFlags = row.o_jobDisplayFlags;
}

// The braces fill by position, so the order here must follow the member order of the record and of
// its job key.
JobMedia_t jobMediaOfRow(const ArchMediaPerJobByCopy_t& row) { return {{row.quadrelId, row.jobId}, row.barcode}; }

JobDestCopy_t jobDestCopyOfRow(const ArchCopyByToBeCopiedJob_t& row) {
    return {{row.quadrelId, row.jobId}, row.destCopyName};
}

// End time and status have the same type in the record, so swapping them would go unnoticed. The
// status stays as stored: the validity window is not applied, and it can differ from the one in
// the job's record.
JobArchCheck_t jobArchCheckOfRow(const ArchCheckHistoryByCopy_t& row) {
    return {{row.quadrelId, row.jobId}, row.archCheckEndTime, row.archCheckStatus};
}

}  // namespace amhx::jobviews
