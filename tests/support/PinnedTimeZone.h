#pragma once
// Sets the process's time zone (a zone name or a POSIX rule) while it lives and
// puts the one before back afterwards, for tests that compute local times.
#include <cstdlib>
#include <ctime>
#include <string>

namespace zk::test {

class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedTimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    bool m_had;
    std::string m_old;
};

}  // namespace zk::test
