#pragma once
// Selective copies: copies that take only the jobs of chosen periods.

class AMSelectiveCopy {
public:
    // Rolls the selection periods of all selective copies forward to dayStart,
    // at most once per clock hour per process: 0, or a non-zero failure status.
    static int updateAllPeriod(long dayStart);
};
