#pragma once
// A copy each of whose properties, as the handlers' copy-properties procedures
// read them, holds a value of its own, so that a column read in the place of
// another shows in the handler's entry of the copy.
#include <gtest/gtest.h>

#include <string>

#include "chunkhandlers/base/PolicyCopyInfo.h"

namespace chunkhandlertest {

// The storage policy's flags: one bit no handler acts on.
constexpr int kDistinctPolicyFlags = 2048;

// Gives copyId the distinct values; its dedupe flags are the caller's, as a
// handler may need some of them.
inline std::string distinctCopyProperties(int copyId, int dedupeFlags) {
    return "UPDATE archGroupCopy SET startTime = 1001, type = 2, flags = 3, extendedFlags = 70000, copy = 4, "
           "delayedDays = 5, maxMultiplex = 6, dedupeFlags = " + std::to_string(dedupeFlags) +
           ", encType = 8, encKeyLen = 256, isSnapCopy = 0, isMirrorCopy = 1, isActive = 1 WHERE id = " +
           std::to_string(copyId);
}

// The entry of a copy given the values above, read with spFlags as the policy gives them. A handler
// that works out the copy's level itself passes the level it expects; the others read the copy's number.
inline void expectDistinctProperties(const PolicyCopyInfo& copy, int dedupeFlags, long long level = 4) {
    const struct {
        const char* name;
        long long value, expected;
    } fields[] = {
        {"start time", copy.copyStartTime, 1001}, {"type", copy.copyType, 2},
        {"policy flags", copy.spFlags, kDistinctPolicyFlags}, {"flags", copy.copyFlags, 3},
        {"extended flags", copy.copyFlagsExt, 70000}, {"level", copy.copyLevel, level},
        {"deferred days", copy.deferredDays, 5}, {"copied mark time", copy.markCopiedTime, 0},
        {"multiplexing", copy.maxMultiplex, 6}, {"dedupe flags", copy.dedupeFlags, dedupeFlags},
        {"encryption", copy.encType, 8}, {"key length", copy.encKeyLen, 256},
        {"snapshot", copy.isSnapCopy, 0}, {"mirror", copy.isMirrorCopy, 1},
        {"NAS", copy.isNasCopy, 0}, {"active", copy.isActive, 1},
    };
    for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
}

}  // namespace chunkhandlertest
