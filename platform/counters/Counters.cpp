/*
 * Sums the microsecond ticks of finished Start and Stop pairs; Time leaves out a stretch still
 * running until Stop adds it.
 */
#include "platform/counters/Counters.h"

#include "platform/seams/Seams.h"

void CStopWatch::Reset() {
    m_elapsedTicks = 0;
    m_running = false;
}

void CStopWatch::Start() {
    m_startedAt = zk::seams::monotonicMicros();
    m_running = true;
}

void CStopWatch::Stop() {
    // Without this check a second Stop would add the same stretch again.
    if (!m_running) return;
    m_elapsedTicks += zk::seams::monotonicMicros() - m_startedAt;
    m_running = false;
}

double CStopWatch::Time() const {
    if (m_ticksPerSecond == 0) return 0.0;
    // Runs of 1,500,000 and 500,000 ticks give 2.0 seconds at the default rate.
    return static_cast<double>(m_elapsedTicks) / static_cast<double>(m_ticksPerSecond);
}
