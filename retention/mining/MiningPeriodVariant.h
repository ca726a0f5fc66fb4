#pragma once
// How the mining picker's periods differ from the shared arithmetic: every
// boundary is a local midnight (daily periods are whole days from the
// start), steps are computed in-process, and type 10 has no periods.
#include "retention/picker/PickerPeriods.h"

namespace amhx::retention::picker {

inline constexpr PeriodVariant kMiningVariant{"AMMiningProp", false, false, false, false,
                                              "Mining selection type [%d] for archGroup [%d] is not time based."};

}  // namespace amhx::retention::picker
