#pragma once
// A test clock for the wait for a powered-off media agent: time moves only
// with the waiter's sleeps, and the media agent comes online once the clock
// passes onlineAfter seconds (never while it is negative).
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/seams/Seams.h"
#include "tests/support/OwnSql.h"

namespace matest {

class PowerOnClock {
public:
    explicit PowerOnClock(int mediaAgentId) : m_mediaAgentId(mediaAgentId) {
        zk::seams::setMonotonicMicros([this] { return micros.load(); });
        zk::seams::setSleeper([this](uint64_t ms) {
            micros += ms * 1000;
            if (onlineAfter >= 0 && micros.load() / 1'000'000 >= static_cast<uint64_t>(onlineAfter))
                zk::test::execStatement(nullptr, "UPDATE MMHost SET MMHostSoftState = 0 WHERE ClientId = ?",
                                        {static_cast<long long>(m_mediaAgentId)});
        });
    }
    ~PowerOnClock() { zk::seams::resetAll(); }
    PowerOnClock(const PowerOnClock&) = delete;
    PowerOnClock& operator=(const PowerOnClock&) = delete;

    std::atomic<uint64_t> micros{0};
    std::atomic<long long> onlineAfter{-1};

private:
    int m_mediaAgentId;
};

}  // namespace matest
