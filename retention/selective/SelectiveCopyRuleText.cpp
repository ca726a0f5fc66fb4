// The rule text of a selection calendar as operators see it.
#include "retention/selective/AMSelectiveCopy.h"
#include "retention/selective/SelectionRuleText.h"

int AMSelectiveCopy::getString(std::string& text, int copyFlags) const {
    if (m_status != kHoldsCalendar) return m_status;
    amhx::retention::appendSelectionRule(text, m_row.type, m_row.numPeriod, m_row.dayNumber, copyFlags,
                                   amhx::retention::UnknownWeekday::blank);
    return 0;
}
