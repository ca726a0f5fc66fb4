/*
 * Registers with the sink for its whole lifetime and keeps the lines and events handed over. The
 * sink calls add while holding its own lock, and m_lock then guards the vectors against a reader
 * on another thread.
 */
#include "platform/log/LogCapture.h"

#include <algorithm>

namespace zk::log {

Capture::Capture() { attach(this); }

// Waits for the sink's lock, so no add can reach this object afterwards.
Capture::~Capture() { detach(this); }

std::vector<Line> Capture::lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

std::vector<Event> Capture::events() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

bool Capture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

void Capture::clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.clear();
    m_events.clear();
}

void Capture::add(const Line& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lines.push_back(line);
}

void Capture::add(const Event& event) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(event);
}

}  // namespace zk::log
