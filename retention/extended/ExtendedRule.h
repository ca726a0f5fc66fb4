#pragma once
// One extended retention rule of a copy: what it keeps (one full of every
// week, month, quarter, half year, year, day or N hours, or every full), for
// how many days, and the bounds of its current period.
#include <cstdint>

// Rule kinds. Values other than these are invalid kinds.
enum EXTENDED_RULE : int64_t {
    EXTENDED_RULE_NONE = 0,
    EXTENDED_RULE_UNNAMED = 1,  // a valid kind without a name
    EXTENDED_RULE_ALL_FULLS = 2,
    EXTENDED_RULE_WEEKLY = 4,
    EXTENDED_RULE_MONTHLY = 8,
    EXTENDED_RULE_QUARTERLY = 16,
    EXTENDED_RULE_HALF_YEARLY = 32,
    EXTENDED_RULE_YEARLY = 64,
    EXTENDED_RULE_EVERY_X_HOURS = 0x40000,
    EXTENDED_RULE_DAILY = 0x80000,
};

// What the rule kinds show to operators and report as events, and how a copy's
// rules are ordered (shorter periods first).
struct ExtendedRuleKind {
    int64_t kind;
    const char* guiName;
    int eventCode;
    int order;
};
// The entry of a kind; an invalid kind gets the entry of invalid kinds.
const ExtendedRuleKind& extendedRuleKind(int64_t kind);

class EXTENDED_Rule_t {
public:
    void setRule(int64_t days, int64_t rule, int64_t currPeriodBegin, int64_t currPeriodEnd, int64_t graceDays,
                 int64_t everyXHours);
    // Leaves the period bounds and the order alone.
    void setRule(int64_t days, int64_t rule, int64_t graceDays, int64_t everyXHours);

    int64_t getDays() const { return m_days; }
    int64_t getRule() const { return m_rule; }
    int64_t getCurrPeriodBegin() const { return m_currPeriodBegin; }
    int64_t getCurrPeriodEnd() const { return m_currPeriodEnd; }
    int64_t getGraceDays() const { return m_graceDays; }
    int64_t getEveryXHours() const { return m_everyXHours; }
    int getRuleOrder() const { return m_ruleOrder; }

    // The order of the rule's kind.
    void setRuleOrder();
    // 0 for a known kind, -1 for any other.
    int checkRule() const;

private:
    int64_t m_days = 0;  // -1: without end
    int64_t m_rule = 0;
    int64_t m_currPeriodBegin = 0;
    int64_t m_currPeriodEnd = 0;
    int64_t m_graceDays = 0;
    int64_t m_everyXHours = 0;
    int m_ruleOrder = -1;
};
