#pragma once
// The retention state of one job on one copy: who the job is, the words that
// decide whether it is a full worth keeping, its times and holds, and the
// flags the extended retention rules put on it (kind K: a period of that rule
// keeps the job; K + 1: the job is the period's candidate). A plain value; the
// writers put the flags or the job into the catalogue and change nothing here.
#include <cstdint>

class DBtran;

class AMJobRetentionFlags {
public:
    // Sets the nine given fields and clears dataType, manualRet and
    // retainForAuxCopy; jobStatus is left for the caller.
    void init(int jobId, int quadrelId, int copyId, int appId, int disabled, int dataStatus, int startTime,
              int endTime, int retentionFlags);

    // Not disabled, on the copy (100) and a finished job (jobStatus 1).
    bool isCandidate() const { return disabled == 0 && dataStatus == kOnCopy && jobStatus == 1; }
    bool isValidFull() const { return retainForAuxCopy == 1 || isCandidate(); }
    // Ended before the bound, not held by manual retention, kept by no rule.
    bool isPrunable(int64_t bound) const {
        return endTime < bound && (disabled & kManualRetention) == 0 && retentionFlags == 0;
    }
    bool canBeAged(int bound) const {
        return endTime < bound && manualRet == 0 && retainForAuxCopy == 0 && retentionFlags == 0;
    }
    int getStartTime() const { return startTime; }

    // ORs the bits in.
    void setRetentionFlags(int bits) { retentionFlags |= bits; }
    void clearRetentionFlags() { retentionFlags = 0; }

    // Writes retentionFlags to every JMJobDataStats row of the job on the copy,
    // in tran or in a transaction of its own: 0 or -1.
    int setRetentionFlags(DBtran* tran) const;
    // Records the job copy in archJobCopyToBeAged in a transaction of its own: 0 or -1.
    int markToBePruned() const;
    // The same record outside any transaction: 0 or -1.
    int daAgeExtRetData() const;
    // Writes retentionFlags to the job's archJobCopyExtended rows on the copy,
    // on tran (never committed or rolled back here) or on none: 0 or -1.
    int daUpdateExtRetFlags(DBtran* tran) const;

    static constexpr int kOnCopy = 100;
    static constexpr int kManualRetention = 2;

    int jobId = 0;
    int quadrelId = 0;
    int copyId = 0;
    int appId = 0;
    int disabled = 0;
    int dataStatus = 0;
    int jobStatus = 0;
    int startTime = 0;
    int endTime = 0;
    int dataType = 0;
    int manualRet = 0;
    int retainForAuxCopy = 0;
    int retentionFlags = 0;
};
