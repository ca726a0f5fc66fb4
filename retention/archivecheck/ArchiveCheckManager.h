#pragma once
// The catalogue's marks of the archive check, the periodic verification of
// the backup data a copy holds: the state of jobs and media of a copy, the
// jobs a verification job selects, the status of running verification jobs
// and the expiry of old marks. Every operation is one call of a stored
// procedure (the expiry runs two); the procedures hold the rules, this class
// the state-to-bit map, the arguments, the expiry cut-off and the messages.
// Made on the stack for one or a few calls; it holds no catalogue state.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"

class DBtable;
class DBtran;

// The archive-check state of a job or medium (3: to be verified).
typedef int ZKArchiveCheckJobState;

class ArchiveCheckManager : public ArchBaseError {
public:
    ArchiveCheckManager();
    ~ArchiveCheckManager() override = default;

    // The bit the procedures set for a state: 1 → 8, 3 → 1, 5 → 2, 6 → 4, any other 0.
    static int GetArchiveCheckBitMask(ZKArchiveCheckJobState state);

    // Each returns 0, the fetch's code (100 when the procedure gave no row) or
    // the procedure's non-zero status, logged. Without a transaction argument
    // the procedure runs without one; the caller's is never committed or
    // rolled back. Ids too wide for their 32-bit inputs name no job, copy,
    // policy or medium: nothing is marked and the answer is 0 (logged).

    // Sets the state on one job of a copy; picked becomes true (and is never
    // cleared) when the procedure reports the job picked for verification.
    int SetArchiveCheckStatusByJob(long jobId, long quadrelId, long copyId, ZKArchiveCheckJobState state,
                                   bool& picked);
    // Sets the state on the jobs of a copy that lie on one medium.
    int SetArchiveCheckStatusByMedia(long mediaId, ZKArchiveCheckJobState state, long storagePolicyId,
                                     long copyId);
    // Records a verification job's status for a copy, with the current time.
    int UpdateArchiveCheckStatus(long storagePolicyId, long copyId, long jobId, long status);
    // Updates the status of every running verification job, with the current time.
    int UpdateArchiveCheckStatusForRunningJobs();
    // Sets (mode 1) or resets (mode 2) the to-be-verified marks of a copy's
    // jobs that started between the two times (till 2147483647: no end);
    // allJobs 0 leaves jobs already checked alone. The procedure's row count
    // is not read.
    int SetArchiveCheckStatusByTime(long storagePolicyId, long copyId, long fromTime, long tillTime, int mode,
                                    int allJobs, DBtran* tran);
    // Records that a verification job selected a job on a copy, with the current time.
    int SelectJobForArchiveCheck(long jobId, long verifyJobId, long copyId, DBtran* tran);
    // Marks expired the checks of a copy's jobs that ended before today's local
    // midnight less n units (1 days, 2 weeks, 3 months, 4 years). -1 for
    // another unit (nothing is run) or when the period step-back fails.
    int SetArchiveCheckExpired(int copyId, int n, int unit);

private:
    // A failed fetch is logged as "<failure>: <the layer's text>" and returned.
    int fetchRow(DBtable& proc, const char* tag, const std::string& failure);
    // A non-zero status is logged as "<failure>: DB error [status]" and returned.
    int statusOf(int status, const char* tag, const std::string& failure);
    // Whether every id fits its input; logged under tag when one does not.
    template <size_t N>
    bool idsFit(const char* tag, const std::optional<std::array<int, N>>& ids);

    EvEvent m_log;
};
