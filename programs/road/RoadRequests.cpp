/*
 * Posts one request at a time to the service object, takes the reply through a sink and adds up
 * count and time by kind name.
 */
#include "programs/road/RoadRequests.h"

#include <chrono>

#include "platform/net/zksDatabuf.h"

namespace road {

void addStats(Stats& into, const Stats& from) {
    for (const auto& [name, totals] : from) {
        into[name].count += totals.count;
        into[name].seconds += totals.seconds;
    }
}

// The result is judged as soon as post returns, so the reply has to arrive within that call.
// Replies are counted before they are checked: a second one makes the result false even though
// read has run.
bool RoadSession::ask(const Kind& kind, void* request, size_t size, size_t replySize,
                      const std::function<void(const void* reply)>& read) {
    int replies = 0;
    bool delivered = false;
    m_net.setSink([&](uint64_t code, uint64_t, const void* data, size_t length) {
        ++replies;
        if (code != kind.replyCode || length < replySize || !data) return;
        read(data);
        delivered = true;
    });
    zksDatabuf buffer{size, size, 0, request};
    const auto start = std::chrono::steady_clock::now();
    m_service.post(kind.code, 0, size ? &buffer : nullptr);
    KindTotals& totals = m_stats[kind.name];
    ++totals.count;
    totals.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The sink refers to locals of this call, so it is removed before they go.
    m_net.setSink(nullptr);
    m_net.clearReplies();
    return replies == 1 && delivered;
}

}  // namespace road
