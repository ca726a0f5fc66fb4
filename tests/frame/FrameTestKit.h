/*
 * Tests derive from a fixture that, before each test, empties the settings and routes the
 * monotonic time to one process-wide counter; afterwards it resets the seams and empties the
 * settings again. The counter is not set back between tests, so a test can rely on elapsed time
 * but not on an absolute value.
 */
#pragma once
// A service object on an in-process session, a clock the test moves, and the
// diagnostic switch read afresh for each test.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"

namespace frametest {

inline std::atomic<uint64_t> g_clockMicros{1'000'000};

inline void advanceSeconds(double seconds) { g_clockMicros += static_cast<uint64_t>(seconds * 1e6); }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        zk::settings::clear();
        zk::seams::setMonotonicMicros([] { return g_clockMicros.load(); });
    }
    void TearDown() override {
        zk::seams::resetAll();
        zk::settings::clear();
    }

    void diagnostics(const char* value) { zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", value); }

    template <class Request>
    static zksDatabuf bufferOf(Request& request, size_t length = sizeof(Request)) {
        return zksDatabuf{length, length, 0, &request};
    }

    // Each later member takes the address of the one above it, so this order must stay.
    InProcessNetwork net{"mediaagent1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX hx{&session};
};

}  // namespace frametest
