#include "catalog/access/RetryRule.h"

#include <algorithm>

#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace amhx {

// A bound that reads as negative (also 0xFFFFFFFF) would stop every retry loop
// before its first run, so it counts as the default.
int getArchiveDBMaxRetryTimes() {
    constexpr int kDefault = 3;
    unsigned long long value = kDefault;
    ZKPlatformInfo().getNumber("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", &value);
    const int times = static_cast<int>(static_cast<unsigned int>(value));
    return times < 0 ? kDefault : times;
}

bool RetryRule::retries(int code) const {
    return std::find(retryCodes.begin(), retryCodes.end(), code) != retryCodes.end();
}

void RetryRule::pause() const {
    const uint32_t spread = pauseSpreadMillis ? zk::seams::randomDraw() % pauseSpreadMillis : 0;
    zk::seams::sleepMillis(pauseMillis + spread);
}

RetryRule lockTimeoutRule(std::function<int()> bound) {
    return {{1000, 1011, 1012, zk::db::DB_BUSY}, std::move(bound), 0, 10'000, 5'000};
}

int runWithRetries(const RetryRule& rule, const std::function<int(int retryCount)>& attempt) {
    int bound = -1;  // not read yet
    for (int retryCount = 0;; ++retryCount) {
        const int code = attempt(retryCount);
        if (!rule.retries(code)) return code;
        if (bound < 0) bound = std::max(rule.bound(), rule.minBound);
        if (retryCount >= bound) return code;
        rule.pause();
    }
}

}  // namespace amhx
