#include "retention/extended/ExtendedRetentionWalk.h"

#include "platform/log/EvEvent.h"

namespace {

constexpr const char* kTag = "getRetentionFlagsForJobs";
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kInfiniteDays = -1;

// The jobs of one period of a rule as the walk settles it: the job the period
// keeps and its candidate.
class PeriodChoice {
public:
    PeriodChoice(int kind, bool extendFirst) : m_kind(kind), m_extendFirst(extendFirst) {}

    bool started() const { return m_start != 0; }
    int64_t start() const { return m_start; }
    void begin(int64_t start) { m_start = start; }

    // The newest job of the open period: the candidate, marked at once.
    void openCandidate(AMJobRetentionFlags& job) {
        if (m_candidate) return;
        m_candidate = &job;
        job.setRetentionFlags(m_kind + 1);
    }

    // A job of the period being settled, older than the ones before it: with
    // extend first the oldest valid full (candidate) wins, else the newest.
    void consider(AMJobRetentionFlags& job) {
        if (!m_kept) {
            m_kept = &job;
            m_candidate = &job;
            return;
        }
        if (m_extendFirst) {
            if (job.isValidFull() || !m_kept->isValidFull()) m_kept = &job;
            if (job.isCandidate() || !m_candidate->isCandidate()) m_candidate = &job;
        } else {
            if (job.isValidFull() && !m_kept->isValidFull()) m_kept = &job;
            if (job.isCandidate() && !m_candidate->isCandidate()) m_candidate = &job;
        }
    }

    void close() {
        if (m_kept) m_kept->setRetentionFlags(m_kind);
        if (m_candidate && m_candidate != m_kept) m_candidate->setRetentionFlags(m_kind + 1);
        m_kept = nullptr;
        m_candidate = nullptr;
        m_start = 0;
    }

private:
    int m_kind;
    bool m_extendFirst;
    AMJobRetentionFlags* m_kept = nullptr;
    AMJobRetentionFlags* m_candidate = nullptr;
    int64_t m_start = 0;
};

// Marks the jobs by one rule: 0, or -1 when a period start cannot be had.
int walkRule(const ExtendedRetentionCopy& copy, const EXTENDED_Rule_t& rule, int64_t now,
             std::vector<AMJobRetentionFlags>& jobs, int64_t refTime) {
    const int64_t kind = rule.getRule();
    const int64_t cutoff = rule.getDays() == kInfiniteDays ? 0 : now - rule.getDays() * kSecondsPerDay;
    int64_t openStart = 0;
    if (kind != EXTENDED_RULE_ALL_FULLS && refTime != 0) {
        openStart = copy.periodStart(kind, refTime);
        if (openStart == -1) {
            EvEvent().Debug(kTag, "Failed to get nextPeriodStartTime!");
            return -1;
        }
    }
    // Kinds are small bit values: the flag words are 32 bits wide.
    PeriodChoice period(static_cast<int>(kind), copy.extendFirst);
    for (size_t i = 0; i < jobs.size();) {
        AMJobRetentionFlags& job = jobs[i];
        const int64_t start = job.getStartTime();
        if (start < cutoff) break;
        if (kind == EXTENDED_RULE_ALL_FULLS) {
            job.setRetentionFlags(EXTENDED_RULE_ALL_FULLS);
            ++i;
            continue;
        }
        if (openStart > 0 && start >= openStart) {
            period.openCandidate(job);
            ++i;
            continue;
        }
        openStart = 0;
        if (!period.started()) {
            const int64_t periodStart = copy.periodStart(kind, start);
            if (periodStart == -1) {
                EvEvent().Debug(kTag, "Failed to get pruneStartTime!");
                return -1;
            }
            period.begin(periodStart);
        }
        if (start >= period.start()) {
            period.consider(job);
            ++i;
        } else {
            period.close();  // the job opens an older period: examined again
        }
    }
    period.close();
    return 0;
}

}  // namespace

int walkExtendedRetention(const ExtendedRetentionCopy& copy, int64_t now, std::vector<AMJobRetentionFlags>& jobs,
                          int64_t refTime) {
    if (jobs.empty() || copy.rules.empty()) return 0;
    for (AMJobRetentionFlags& job : jobs) job.clearRetentionFlags();
    for (const EXTENDED_Rule_t& rule : copy.rules)
        if (walkRule(copy, rule, now, jobs, refTime) != 0) return -1;
    return 0;
}
