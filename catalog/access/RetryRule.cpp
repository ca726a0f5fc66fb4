#include "catalog/access/RetryRule.h"

#include <algorithm>

#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"

namespace amhx {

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
