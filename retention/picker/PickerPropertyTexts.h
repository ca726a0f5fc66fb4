#pragma once
// Where and set texts of the job-property picker tables ArchDeferredCatalogProp
// and archMaterializeSnapshotProp, which have the same columns. The period and
// start times are 64-bit seconds since 1970, so their conversions are %lld and
// the layer binds them as 64-bit values; callers pass them as long long.

namespace amhx::retention::pickerprop {

// The row of a policy: archGroupId.
inline constexpr const char* kPolicyWhere = "archGroupId = %d";

// Rewrites every column but the key: enabled, type, flags, startTime,
// sourceCopyId, deferredDays, numPeriod, dayNumber, currPeriodBegin,
// currPeriodEnd, prevPeriodBegin, nextPeriodEnd, calendarId, numOfReaders.
inline constexpr const char* kRewriteSet =
    "enabled=%d,type=%d,flags=%d,startTime=%lld,sourceCopyId=%d,deferredDays=%d,numPeriod=%d,"
    "dayNumber=%d,currPeriodBegin=%lld,currPeriodEnd=%lld,prevPeriodBegin=%lld,nextPeriodEnd=%lld,"
    "calendarId=%d,numOfReaders=%d";

// The row of a policy that has not yet reached the period: archGroupId,
// currPeriodBegin, currPeriodEnd of the new period.
inline constexpr const char* kAdvanceWhere =
    "archGroupId = %d AND (currPeriodBegin != %lld OR currPeriodEnd != %lld)";

// Moves a policy to its next period: currPeriodBegin, currPeriodEnd,
// prevPeriodBegin, nextPeriodEnd.
inline constexpr const char* kAdvanceSet =
    "currPeriodBegin = %lld, currPeriodEnd = %lld, prevPeriodBegin = %lld, nextPeriodEnd = %lld";

}  // namespace amhx::retention::pickerprop
