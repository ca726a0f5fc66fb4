#pragma once
// The records of job copies: which jobs are still to be copied to a secondary
// copy and which auxiliary-copy job took them, manual retention, the fulls that
// extended retention keeps, pruning and bad marks, allow and disallow marks,
// pins and unaging, delayed pruning, job-copy information and copied marks, and
// the selection of finished backups for secondary copies. The class holds no
// catalogue data: each method builds its own catalogue objects and returns a
// status; callers make one on the stack for a call or two.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"

class DBtran;
namespace RuderAdurare { struct UnageJobInfo; }
struct GetFullCycleByJobArgs_t;  // frame/records/BackupCycle.h
struct GetFullCycleByJobRet_t;

// One job on one copy.
struct JobCopy_t {
    int jobId = 0;
    int quadrelId = 2;  // the local deployment
    int copyId = 0;
};

class AuxCopyPruneManager : public ArchBaseError {
public:
    AuxCopyPruneManager();
    ~AuxCopyPruneManager() override = default;

    // --- To-be-copied lists, auxiliary-copy claims, manual retention and extended-retention marks
    // The copy's to-be-copied jobs that are not disabled there, newest first:
    // 0, or the failed fetch's status (the jobs fetched so far stay).
    int getToBeCopiedJobsByCopy(long copyId, std::list<long>& jobIds);
    // Claims the copy's to-be-copied jobs for an auxiliary-copy job: 0, 100
    // when there is none, or a database status.
    int setAuxCopyJobId(int auxCopyJobId, int copyId, DBtran* tran);
    // Sets (until endTime) or clears manual retention of a job and every job
    // linked to it as a child on one copy, all or nothing: 0 or a database
    // status (100 when one of them has no row on the copy).
    int setJobRetentionFlag(bool set, long jobId, long quadrelId, long copyId, long endTime, DBtran* tran);
    int setJobRetention(long jobId, long quadrelId, long copyId, long endTime, DBtran* tran);
    int resetJobRetention(long jobId, long quadrelId, long copyId, DBtran* tran);
    // The extended rules a new full satisfies on a copy, correcting the marks
    // of the subclient's previous full there: 0 or -1.
    int getRetentionFlagsForJob(int jobId, int quadrelId, int backupLevel, int appId, int appType, int copyId,
                                int& flags, DBtran* tran);
    // Writes those marks of a new full on every copy that holds it: 0 or -1.
    int setRetentionFlagsForJob(int jobId, int quadrelId, int backupLevel, int appId, int appType, DBtran* tran);
    // The copies on which an extended rule keeps the job: 0 or -1.
    int getCopyListForJobRetentionFlags(std::vector<int>& copyIds, int jobId, int quadrelId, DBtran* tran);
    // The job copies kept by an extended rule that an auxiliary-copy job took: 0 or -1.
    int getExtRetJobListForAuxCopy(std::vector<JobCopy_t>& jobs, int auxCopyJobId, DBtran* tran);

    // --- Next scheduled full of a subclient
    int getNextFullScheduled(int appId, bool firstFlag, bool secondFlag, long& nextTime, DBtran* tran, int jobId);

    // --- Job-copy information and copied marks
    // Records a finished backup in the job-copy information with the
    // subclient's next scheduled full and today's local midnight: 0, 2 on a
    // failed look-up, start or insert, or the commit's status.
    int createJobCopyInfo(int jobId, int appId, int appType, int callerValue, long startDate, int backupLevel,
                          int fullCycleNum, DBtran* tran);
    // Marks the jobs an auxiliary-copy job fully copied to a copy: 0 every job
    // copied, 1 some are not, -1 a database failure.
    int markCopiedJobCopies(int quadrelId, int archGroupId, int copyId, int auxCopyJobId);

    // --- Pruning and bad marks of backups on a copy

    // Deletes the job from the copy with the jobs that depend on it (the job
    // alone on a copy of type 2), all in one transaction; cycle receives the
    // jobs walked. With primaryCopy set, the subclient's last full cycle is
    // not pruned while its jobs run. 0; 25 refused; 2 (type 2: a failed
    // start or deletion); else the copy read's, cycle's, deletion's or
    // commit's status.
    int pruneBackupByJobCopy(GetFullCycleByJobRet_t* cycle, int jobId, int quadrelId, int copyId, int primaryCopy,
                             int appType);
    // The same walk disabling (disallowing) each job on the copy instead:
    // 0; 25 refused; 2 a failed copy read or start; else the cycle's,
    // disallow's or commit's status. The last argument is not read.
    int markBackupBadByJobCopy(GetFullCycleByJobRet_t* cycle, int jobId, int quadrelId, int copyId, int primaryCopy,
                               int);
    // Deletes one job from the copy, on tran or in a transaction of its own;
    // on the primary copy (primaryCopy set) a job of the subclient's last full
    // cycle makes its next backup a full (or by the setting a differential)
    // one. 0; 2 a failed start; -1 the cycle look-up failed; else the
    // database's or procedure's status.
    int deleteJobCopy(int jobId, int quadrelId, int copyId, int primaryCopy, int appType, DBtran* tran);
    // 1 when the job is in its subclient's last full cycle, 0 when not, -1 on
    // a failed read; the outputs describe the job (appId 0 for an unknown job).
    int isJobInLastFullCycle(int jobId, int quadrelId, int& appId, int& backupSetId, int& appTypeId,
                             int& backupLevel, bool& beforeLastDiff);
    // Make the subclient's next backup a full or a differential one (nothing
    // for the disaster-recovery type 1000): always 0. backupSetId is not read.
    int forceNextBackupAsFull(int appId, int backupSetId, int appTypeId, DBtran* tran);
    int forceNextBackupAsDiff(int appId, int backupSetId, int appTypeId, DBtran* tran);
    // Whether deleting an incremental or differential of the last full cycle
    // forces a differential rather than a full next backup (a setting).
    bool forceDiffOnDeletingIncrDiffJobOfLastFullCycle();
    // The platform's bad mark of a job on a copy: its result.
    int markJobBadOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran, int kind);
    // Clears the bad and disabled bits (64 and 1) of the job's bad rows on the
    // copy, on tran or in a transaction of its own: 0 (also when none is bad),
    // 2 a failed start, else the database status.
    int markJobGoodOnCopy(int jobId, int quadrelId, int copyId, DBtran* tran);
    // Whether the job has a valid archive file of the file type; status 0 or
    // the database code of a failed read.
    bool jobHasFileType(int jobId, int quadrelId, int fileType, int& status);

protected:
    // The job and its dependent jobs in its cycle on the copy (the job views'
    // answer); the one seam tests stand a cycle list in through.
    virtual int getDependentBackups(GetFullCycleByJobArgs_t* args, GetFullCycleByJobRet_t* cycle);

public:

    // --- Allowing and disallowing job copies

    // Asks the catalogue to let the job be copied (or, recopy set, copied
    // again) to the copy, on tran or in a transaction of its own: 0 allowed;
    // above 0 the refusal reason, logged in words; 2 a failed start or commit
    // of the own transaction; else the database status.
    int allowJobForCopy(int jobId, int quadrelId, int copyId, bool recopy, DBtran* tran = nullptr);
    // The platform's disallow mark of a job on a copy: its result.
    int disallowJobForCopy(int jobId, int quadrelId, int copyId, DBtran* tran, bool flag, int kind);
    // The running auxiliary-copy job (op types 13, 104) and the running job of
    // type 31 of the policy, or of the copy and the policy's jobs that name no
    // copy when copyId is 1 or more (0 each when none): 0 or the database
    // status.
    int hasRunningAdminJob(long archGroupId, long copyId, int& copyJobId, int& type31JobId);

    // --- Pinning and unaging jobs on copies

    // Each runs its procedure once in a transaction of its own on a document
    // of the list (an empty list included); the pass-through numbers reach the
    // procedure unchanged.

    // Pins or unpins job i of jobIds (deployment i of quadrelIds) on the copy.
    // -1 when the lists differ in length (nothing is run); 2 when the
    // transaction or the call fails; else the procedure's status, committed
    // whatever it is (9 the job is not on the copy, 195 not for index
    // backups, 203 both).
    int pinOrUnpinJobsOnCopy(std::vector<int>& jobIds, std::vector<int>& quadrelIds, int archGrpCopyId,
                             int pinArg1, long long pinArg2, int pinArg3);
    // Brings the listed jobs back on their copies. 0 with failedJobs set to the
    // procedure's list of jobs not unaged ("" when none); 362 when the
    // procedure refuses with -5, 2 for any other failure, both rolled back
    // with failedJobs "".
    int unageJobsOnCopy(std::vector<RuderAdurare::UnageJobInfo>& jobs, long long requestArg,
                        std::string& failedJobs);
    // The same for every job on the listed media.
    int unageJobsOnMedia(std::vector<unsigned int>& mediaIds, long long requestArg, std::string& failedJobs);

    // --- Delayed pruning of magnetic libraries and data-set aging

    // Frees space on a disk library (sizes in MB) once its use reaches
    // threshold percent of its capacity, down to threshold - margin percent,
    // in passes of the procedure bounded by the setting
    // "MMS2_CONFIG_MANAGED_DISK_SPACE_MAX_PRUNE_SIZE" (MB, at least 512; 0 or
    // less no bound) and by 100 passes. 0, or the failing pass's code (a fetch
    // result or the procedure's status); passes already run stay done.
    int delayedMagLibraryPrune(int libraryId, long long capacity, long long used, int threshold, int margin);
    // Whether an archive file of the library waits to be aged: 0, or -1 on a
    // database error (the flag then stays clear).
    int checkMagLibraryPrune(int libraryId, bool& hasAgedFiles);
    // Ages data-set members once: 0, or 2 on any failure.
    int ageDataSetMembers(int selector);

    // --- Selection of finished backups for secondary copies and the to-be-copied passes
    // Hands a finished backup to the secondary copies that take it, on the
    // caller's transaction: 0, the calendar refresh's status, the selection's
    // error code or the database status. Level 512 is never selected.
    int selectJobForAuxCopy(int jobId, int appId, int appType, int startDate, int backupLevel, int fullCycleNum,
                            DBtran* tran);
    // Marks the jobs to be copied to one copy (the first or last full of each
    // period of a selective copy), then the copies that copy from it when the
    // copy took its jobs itself: 0, the refresh's status, -1, or a database status.
    int updateAuxCopyPrune(int archGroupId, int copyId, int copyFlags, int calendarId, DBtran* tran);
    // The same as of the minute that holds time: a pass over many copies marks
    // them all, and the copies that copy from them, against its one time.
    int updateAuxCopyPruneAt(long long time, int archGroupId, int copyId, int copyFlags, DBtran* tran);
    // Marks every active selective copy in copy-level order, at most once per
    // clock hour on this machine: 0, -1, or the copy order's error (1 a cycle).
    int updateLastFullOfPeriod(long long now);
    // Marks every secondary copy that takes jobs from the copy table, stopping
    // at the first failure: 0 or -1.
    int updateToBeCopiedJobs();

private:
    EvEvent m_log;
};
