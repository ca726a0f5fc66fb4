#pragma once
// The calls made to a client stand-in of the job manager, kept for tests to
// read: the latest only, so that a long-running process does not grow.
#include <cstddef>
#include <mutex>
#include <vector>

namespace zk::jobs {

template <class Call>
class CallRecorder {
public:
    void add(Call call) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_calls.size() == kKept) m_calls.erase(m_calls.begin());
        m_calls.push_back(std::move(call));
    }
    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.clear();
    }

private:
    static constexpr std::size_t kKept = 64;
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
};

}  // namespace zk::jobs
