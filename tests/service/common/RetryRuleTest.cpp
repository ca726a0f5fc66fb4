// A step run again by its rule: which codes earn another attempt, the bound
// read once and raised to the rule's least, and pauses only between attempts.
#include <gtest/gtest.h>

#include <vector>

#include "catalog/access/RetryRule.h"
#include "platform/seams/Seams.h"

namespace {

using amhx::RetryRule;

TEST(RetryRule, AttemptsBoundAndPauses) {
    struct Case {
        const char* what;
        RetryRule rule;
        // With {1025, 1000} the third attempt finds the list used up and gets 0, hence 3 attempts
        // and 2 pauses.
        std::vector<int> results;  // of the attempts in turn; 0 once they run out
        int last;
        int attempts;
        std::vector<uint64_t> pauses;
    };
    // A rule holds its bound as a function, not a number, so that it is read when the steps run.
    const auto bound = [](int value) { return [value] { return value; }; };
    const Case cases[] = {
        {"success at once", amhx::lockTimeoutRule(bound(3)), {0}, 0, 1, {}},
        {"time-outs then success", amhx::lockTimeoutRule(bound(3)), {1025, 1000}, 0, 3, {12'000, 12'000}},
        {"bound spent: no pause after the last", amhx::lockTimeoutRule(bound(2)), {1011, 1012, 1025, 0}, 1025, 3,
         {12'000, 12'000}},
        {"a code the rule does not retry", amhx::lockTimeoutRule(bound(3)), {1205}, 1205, 1, {}},
        {"bound 0", amhx::lockTimeoutRule(bound(0)), {1025, 0}, 1025, 1, {}},
        {"least bound and extra codes", RetryRule{{1205}, bound(0), 1, 5'000, 0}, {1205, 1205}, 1205, 2, {5'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint64_t> pauses;
        // Records the pauses instead of sleeping, and the fixed random value makes their lengths
        // predictable.
        zk::seams::setSleeper([&](uint64_t ms) { pauses.push_back(ms); });
        zk::seams::setRandom([] { return 7000u; });
        int attempts = 0;
        int boundReads = 0;
        RetryRule rule = c.rule;
        // Copied out before the wrapper replaces it; a wrapper that called rule.bound would call
        // itself.
        const auto readBound = rule.bound;
        rule.bound = [&] { ++boundReads; return readBound(); };
        const int last = amhx::runWithRetries(rule, [&](int retryCount) {
            EXPECT_EQ(retryCount, attempts);
            const int result = attempts < static_cast<int>(c.results.size()) ? c.results[attempts] : 0;
            ++attempts;
            return result;
        });
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(pauses, c.pauses);
        // Not exactly one, since a run that needs no second attempt may never ask for the bound.
        EXPECT_LE(boundReads, 1);
    }
    // The sleeper refers to a vector that ended with its loop pass, so it must not outlive this
    // test.
    zk::seams::resetAll();
}

}  // namespace
