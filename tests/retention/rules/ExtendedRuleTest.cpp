// Rule kinds: which are valid, how a copy's rules are ordered, and the texts
// and event ids operators see.
#include <gtest/gtest.h>

#include "retention/extended/ExtendedRule.h"

namespace {

TEST(ExtendedRuleKinds, OrderValidityTextAndEvent) {
    struct Case {
        int64_t kind;
        // Ranks by length of period, not by the kind's value: 0x40000 (hours) gets 1 and 0x80000
        // (day) gets 2, both below 4 (week) with 3. Kinds that fail the check, such as 3, which
        // combines two bits, get -1.
        int order;
        // Kinds 0 and 1 pass with 0 although their text is "No Rule Defined", so the text does not
        // tell whether a kind is valid.
        int check;
        const char* text;
        // Not unique: 0x23000403 is shared by kinds 1, 3, 128, 0x40000 and 0x80000.
        int event;
    };
    const Case cases[] = {
        {0, -3, 0, "No Rule Defined", 0x23000402},
        {1, -2, 0, "No Rule Defined", 0x23000403},
        {2, 0, 0, "Retain ALL Full Jobs", 0x23000404},
        {4, 3, 0, "Retain One Full Every Week", 0x23000405},
        {8, 4, 0, "Retain One Full Every Month", 0x23000406},
        {16, 5, 0, "Retain One Full Every Quarter", 0x23000407},
        {32, 6, 0, "Retain One Full Every Half Year", 0x23000408},
        {64, 7, 0, "Retain One Full Every Year", 0x23000409},
        {0x40000, 1, 0, "Retain One Full Every X Hour", 0x23000403},
        {0x80000, 2, 0, "Retain One Full Every Day", 0x23000403},
        {3, -1, -1, "No Rule Defined", 0x23000403},
        {128, -1, -1, "No Rule Defined", 0x23000403},
    };
    for (const auto& c : cases) {
        EXTENDED_Rule_t rule;
        EXPECT_EQ(rule.getRuleOrder(), -1);
        rule.setRule(30, c.kind, 0, 0);
        // Must follow setRule, which stores the kind but leaves the order as it was.
        rule.setRuleOrder();
        EXPECT_EQ(rule.getRuleOrder(), c.order) << c.kind;
        EXPECT_EQ(rule.checkRule(), c.check) << c.kind;
        EXPECT_STREQ(extendedRuleKind(c.kind).guiName, c.text) << c.kind;
        EXPECT_EQ(extendedRuleKind(c.kind).eventCode, c.event) << c.kind;
    }
}

TEST(ExtendedRuleKinds, FourValueSetterKeepsBoundsAndOrder) {
    EXTENDED_Rule_t rule;
    rule.setRule(-1, 8, 100, 200, 3, 0);
    rule.setRuleOrder();
    // Replaces days, kind, grace days (3 to 1) and hours (0 to 6).
    rule.setRule(90, 4, 1, 6);
    EXPECT_EQ(rule.getDays(), 90);
    EXPECT_EQ(rule.getRule(), 4);
    EXPECT_EQ(rule.getCurrPeriodBegin(), 100);
    EXPECT_EQ(rule.getCurrPeriodEnd(), 200);
    EXPECT_EQ(rule.getGraceDays(), 1);
    EXPECT_EQ(rule.getEveryXHours(), 6);
    EXPECT_EQ(rule.getRuleOrder(), 4);  // still the monthly order until set again
}

}  // namespace
