#pragma once
// Tests capture log lines and operator events while a Capture lives.
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/LogSink.h"

namespace zk::log {

class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<Line> lines() const;
    std::vector<Event> events() const;
    // True when a captured line's text contains the fragment.
    bool contains(const std::string& fragment) const;
    void clear();

    // Called by the sink.
    void add(const Line& line);
    void add(const Event& event);

private:
    mutable std::mutex m_lock;
    std::vector<Line> m_lines;
    std::vector<Event> m_events;
};

}  // namespace zk::log
