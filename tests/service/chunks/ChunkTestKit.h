#pragma once
// The common fixture (a fresh catalogue, a service object on an in-process
// session and one in in-process mode, the test's log lines), with retry pauses
// that are recorded instead of slept.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/seams/Seams.h"
#include "tests/service/common/CommonTestKit.h"

namespace chunktest {

class ChunkTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        zk::settings::resetOnceValues();
        zk::seams::setSleeper([this](uint64_t ms) {
            slept.push_back(ms);
            if (onSleep) onSleep();
        });
        zk::seams::setRandom([] { return 7777u; });  // 7777 mod 5000 = 2777
    }
    void TearDown() override {
        zk::seams::resetAll();
        zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
    }

    // The diagnostic switch, read again at the next request.
    static void diagnostics(const char* value) {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", value);
        zk::settings::resetOnceValues();
    }
    static void retryBound(const char* value) { zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", value); }

    // The captured lines that contain the fragment.
    int linesWith(const std::string& fragment) const {
        int count = 0;
        for (const auto& line : capture.lines()) count += line.text.find(fragment) != std::string::npos;
        return count;
    }

    long long chunkRows() const { return catalog.scalar("SELECT COUNT(*) FROM archChunk"); }

    std::vector<uint64_t> slept;
    std::function<void()> onSleep;
};

}  // namespace chunktest
