#pragma once
// Calendar helpers of the common area.
struct tagTIMESTAMP_STRUCT;

namespace amhx {
// Days of a month (0 January .. 11 December; other values wrap by 12).
int daysPerMonth(int month, int year);
// Local time to seconds since 1970; -1 when the conversion fails.
long long getUnixTime(tagTIMESTAMP_STRUCT& when);
// Seconds since 1970 to local time; the fraction is kept, and the record is
// left as it was when the seconds cannot be broken down.
void getTimeStamp(long seconds, tagTIMESTAMP_STRUCT& when);
}  // namespace amhx
