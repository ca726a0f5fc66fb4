#pragma once
// How far back a validity period of archive checks reaches, as the period
// procedures step: their selection type and count for n days, weeks, months or
// years (a year being 12 months).
#include <optional>

#include "catalog/values/SelectionRules.h"

namespace amhx::retention {

struct ArchCheckPeriodStep {
    int selectionType;
    int numPeriod;
};

// For period unit 1 (days), 2 (weeks), 3 (months) or 4 (years); nothing for another unit.
inline std::optional<ArchCheckPeriodStep> archCheckPeriodStep(int unit, int n) {
    using archmgr::catalog::values::kDaily, archmgr::catalog::values::kMonthly, archmgr::catalog::values::kWeekly;
    switch (unit) {
        case 1: return ArchCheckPeriodStep{kDaily, n};
        case 2: return ArchCheckPeriodStep{kWeekly, n};
        case 3: return ArchCheckPeriodStep{kMonthly, n};
        case 4: return ArchCheckPeriodStep{kMonthly, static_cast<int>(12LL * n)};
        default: return std::nullopt;
    }
}

}  // namespace amhx::retention
