#pragma once
// Counters of the platform: a named base, a stopwatch over the monotonic
// clock seam (ticks are microseconds) and an average counter holding one.
#include <cstdint>
#include <string>

class EvDebug;

class CCounterBase {
public:
    explicit CCounterBase(EvDebug* log = nullptr) : m_log(log) {}
    virtual ~CCounterBase() = default;
    void Init(const char* name, int flags) { m_name = name ? name : ""; }
    const std::string& name() const { return m_name; }

protected:
    EvDebug* m_log;
    std::string m_name;
};

class CStopWatch : public CCounterBase {
public:
    explicit CStopWatch(EvDebug* log = nullptr) : CCounterBase(log) {}

    void Reset();
    void Start();
    // Adds the ticks since Start to the elapsed ticks.
    void Stop();
    // Elapsed seconds: ticks divided by ticks per second, 0.0 when that rate is 0.
    double Time() const;

    uint64_t m_elapsedTicks = 0;
    uint64_t m_ticksPerSecond = 1000000;

private:
    uint64_t m_startedAt = 0;
    bool m_running = false;
};

class CAverageCounter : public CCounterBase {
public:
    explicit CAverageCounter(EvDebug* log = nullptr) : CCounterBase(log), m_watch(log) {}

    void Reset() { m_watch.Reset(); }
    void Start() { m_watch.Start(); }
    void Stop() { m_watch.Stop(); }
    double Time() const { return m_watch.Time(); }

private:
    CStopWatch m_watch;
};
