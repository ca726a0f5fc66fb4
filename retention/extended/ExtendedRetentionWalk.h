#pragma once
// The extended-retention walk over the fulls of one copy: for each extended
// rule, the one job that each period keeps gets the rule's kind K and the
// period's candidate, when it is another job, gets K + 1.
#include <cstdint>
#include <functional>
#include <vector>

#include "retention/extended/AMJobRetentionFlags.h"
#include "retention/extended/ExtendedRule.h"

// The start of the period of a rule kind that holds a moment; -1 when there is none.
using PeriodStartOf = std::function<int64_t(int64_t kind, int64_t t)>;

struct ExtendedRetentionCopy {
    const std::vector<EXTENDED_Rule_t>& rules;
    bool extendFirst;  // keep the oldest full of each period instead of the newest
    PeriodStartOf periodStart;
};

// Marks jobs (sorted newest first, not checked) by the copy's rules as of now;
// the periods that hold refTime are still open and only their newest job is
// marked, as candidate (refTime 0: no open period). 0 (nothing changed when
// there is no job or no rule), or -1 when a period start cannot be had: the
// flags of the rules walked before it stay set.
int walkExtendedRetention(const ExtendedRetentionCopy& copy, int64_t now, std::vector<AMJobRetentionFlags>& jobs,
                          int64_t refTime);
