#pragma once
// How a handler runs a catalogue step again after a lock time-out or a
// deadlock. Handlers differ only in data: which codes are retried, how many
// further attempts are allowed and how long to pause between attempts.
#include <cstdint>
#include <functional>
#include <vector>

namespace amhx {

struct RetryRule {
    std::vector<int> retryCodes;   // the results that earn another attempt
    std::function<int()> bound;    // further attempts allowed; read once, at the first retryable result
    int minBound;                  // a bound read below this counts as this
    uint64_t pauseMillis;          // pause before each further attempt: pauseMillis + a random draw
    uint32_t pauseSpreadMillis;    //   modulo pauseSpreadMillis (none when 0)

    bool retries(int code) const;
    // The pause before a further attempt, through the sleep seam.
    void pause() const;
};

// Further attempts after a catalogue lock time-out: "Hubrix"/
// "ARCHIVE_DB_MAX_RETRY_TIMES", read anew on every call, default 3; a value
// that reads as a negative 32-bit number counts as 3.
int getArchiveDBMaxRetryTimes();

// The rule of the catalogue's lock time-outs (1000, 1011, 1012, 1025) with the
// bound of getArchiveDBMaxRetryTimes and pauses of 10 to 15 seconds.
RetryRule lockTimeoutRule(std::function<int()> bound);

// Runs attempt(retryCount), retryCount counting from 0, until it gives a code
// the rule does not retry or the bound is spent; pauses between attempts and
// never after the last. Gives the last attempt's code.
int runWithRetries(const RetryRule& rule, const std::function<int(int retryCount)>& attempt);

}  // namespace amhx
