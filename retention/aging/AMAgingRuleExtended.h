#pragma once
// The extended retention rules of one copy (at most three rows of
// archAgingRuleExtended): look-up sorted by rule order, validation, creation,
// replacement and removal. Creating or replacing rules also stores the
// current periods of the copy's calendar rules in the same transaction. The
// object works in the caller's transaction when it is given one and leaves
// committing and rolling back to the caller; without one, each writing
// operation runs in a transaction of its own.
#include <string>
#include <vector>

#include "platform/base/ArchBaseError.h"
#include "retention/extended/ExtendedRule.h"

class DBtran;

class AMAgingRuleExtended : public ArchBaseError {
public:
    AMAgingRuleExtended();
    AMAgingRuleExtended(unsigned long copyId, DBtran* tran);
    AMAgingRuleExtended(const AMAgingRuleExtended& other) = default;

    void initialize(unsigned long copyId, DBtran* tran);
    // Empties the list and marks the object as not what the catalogue holds.
    void initRule();

    void getRules(std::vector<EXTENDED_Rule_t>& out) const { out = m_rules; }

    static void getRuleNameForGUI(EXTENDED_RULE kind, std::string& text);
    static int getRuleEvEventCode(EXTENDED_RULE kind);

    // Takes the list when it holds at most three known kinds whose days rise
    // strictly from at least 1, only the last being -1 (without end): 0, or -1
    // with the object left without rules.
    int setRules(std::vector<EXTENDED_Rule_t> rules);

    // 0 with the copy's rules loaded and sorted by rule order (or at once when
    // the object holds what the catalogue holds); 1 when the copy has none;
    // -3 on a database error or more than three rows. Starts no transaction.
    int lookupAgingRule();
    // Writes the rules up to the first of kind 0 and the periods: 0, 2 when a
    // statement or the periods fail, or the commit's code.
    int createAgingRule();
    // Replaces the copy's rules by the list and writes the periods: 0, 2 when
    // the replacement cannot be read or the periods fail, the procedure's
    // refusal (93, 94 or another), or -1 when the transaction fails.
    int updateAgingRule();
    // Removes the copy's rules: 0, or -1 when it has none or a statement fails.
    int deleteAgingRule();

private:
    int lookupInto(std::vector<EXTENDED_Rule_t>& rules);
    int insertRules(DBtran* tran);
    bool runUpdate(DBtran* tran, int& retVal);
    bool periodsStored(DBtran* tran) const;

    unsigned long m_copyId = 0;
    DBtran* m_tran = nullptr;
    std::vector<EXTENDED_Rule_t> m_rules;
    bool m_done = false;  // the list is what the catalogue holds
};
