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

// One job on one copy.
struct JobCopy_t {
    int jobId = 0;
    int quadrelId = 2;  // the local deployment
    int copyId = 0;
};

// Arguments of the full-cycle query of a job on a copy.
struct GetFullCycleByJobArgs_t {
    int64_t jobId = 0;
    int64_t quadrelId = 2;
    int64_t copyId = 0;
    int64_t mode = 0;  // 10: the dependent-cycle variant
};

class AuxCopyPruneManager : public ArchBaseError {
public:
    AuxCopyPruneManager();
    ~AuxCopyPruneManager() override = default;

    // --- To-be-copied lists, auxiliary-copy claims, manual retention and extended-retention marks

    // --- Next scheduled full of a subclient
    int getNextFullScheduled(int appId, bool firstFlag, bool secondFlag, long& nextTime, DBtran* tran, int jobId);

    // --- Job-copy information and copied marks

    // --- Pruning and bad marks of backups on a copy

    // --- Allowing and disallowing job copies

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

private:
    EvEvent m_log;
};
