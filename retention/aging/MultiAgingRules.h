#pragma once
// The aging rules of a copy in one deployment, removed or made to keep no full
// cycles, in the caller's transaction or in one of each call's own. The
// by-subclient forms keep no rules of their own and succeed without a change.
#include <cstdint>

#include "platform/base/ArchBaseError.h"

class DBtran;

class MultiAgingRules : public ArchBaseError {
public:
    explicit MultiAgingRules(DBtran* tran);
    ~MultiAgingRules() override = default;

    // 0, or -1 on any failure; a copy without rules is a success.
    int deleteAgingRulesByCopy(uint64_t copyId, uint64_t quadrelId);
    // 0; -1 when the own transaction cannot be started or committed; the
    // database status when the update fails.
    int setFullCyclesToZero(uint64_t copyId, uint64_t quadrelId);

    int deleteAgingRulesByApp(uint64_t, uint64_t) { return 0; }
    int setFullCyclesByApp(uint64_t, uint64_t, uint64_t) { return 0; }
    int setFullCyclesToZeroByApp(uint64_t, uint64_t) { return 0; }

private:
    DBtran* m_tran;
};
