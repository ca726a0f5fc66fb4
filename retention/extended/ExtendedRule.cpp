/*
 * Describes each rule kind in one fixed table and fills EXTENDED_Rule_t from plain values. The
 * setters store whatever they are given, so a bad kind only shows when checkRule looks it up. The
 * order does not follow the kind by itself: setRuleOrder has to run after setRule.
 */
#include "retention/extended/ExtendedRule.h"

#include <array>

namespace {

constexpr const char* kNoRule = "No Rule Defined";
constexpr int kUnnamedEvent = 0x23000403;

// Rows stand in order of kind, not of the last column: every X hours (0x40000) has order 1 and
// sorts before weekly (4), which has order 3.
const std::array<ExtendedRuleKind, 10> kKinds{{
    {EXTENDED_RULE_NONE, kNoRule, 0x23000402, -3},
    {EXTENDED_RULE_UNNAMED, kNoRule, kUnnamedEvent, -2},
    {EXTENDED_RULE_ALL_FULLS, "Retain ALL Full Jobs", 0x23000404, 0},
    {EXTENDED_RULE_WEEKLY, "Retain One Full Every Week", 0x23000405, 3},
    {EXTENDED_RULE_MONTHLY, "Retain One Full Every Month", 0x23000406, 4},
    {EXTENDED_RULE_QUARTERLY, "Retain One Full Every Quarter", 0x23000407, 5},
    {EXTENDED_RULE_HALF_YEARLY, "Retain One Full Every Half Year", 0x23000408, 6},
    {EXTENDED_RULE_YEARLY, "Retain One Full Every Year", 0x23000409, 7},
    {EXTENDED_RULE_EVERY_X_HOURS, "Retain One Full Every X Hour", kUnnamedEvent, 1},
    {EXTENDED_RULE_DAILY, "Retain One Full Every Day", kUnnamedEvent, 2},
}};

// checkRule recognises this entry by its address, so a failed lookup must return this very object
// and not a copy.
const ExtendedRuleKind kInvalid{-1, kNoRule, kUnnamedEvent, -1};

}  // namespace

const ExtendedRuleKind& extendedRuleKind(int64_t kind) {
    for (const auto& entry : kKinds)
        if (entry.kind == kind) return entry;
    return kInvalid;
}

void EXTENDED_Rule_t::setRule(int64_t days, int64_t rule, int64_t currPeriodBegin, int64_t currPeriodEnd,
                              int64_t graceDays, int64_t everyXHours) {
    setRule(days, rule, graceDays, everyXHours);
    m_currPeriodBegin = currPeriodBegin;
    m_currPeriodEnd = currPeriodEnd;
}

void EXTENDED_Rule_t::setRule(int64_t days, int64_t rule, int64_t graceDays, int64_t everyXHours) {
    m_days = days;
    m_rule = rule;
    m_graceDays = graceDays;
    m_everyXHours = everyXHours;
}

// Weekly gives 3; an unknown kind such as 3 gives -1, which is also the value before the first
// call.
void EXTENDED_Rule_t::setRuleOrder() { m_ruleOrder = extendedRuleKind(m_rule).order; }

int EXTENDED_Rule_t::checkRule() const { return &extendedRuleKind(m_rule) == &kInvalid ? -1 : 0; }
