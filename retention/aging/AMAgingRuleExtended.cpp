/*
 * Checks, loads, inserts, replaces and deletes the extended retention rules of one copy, held as a
 * list in m_rules. setRules fills the list from the caller and lookupAgingRule from the table;
 * createAgingRule inserts it row by row, while updateAgingRule hands it as one XML document to a
 * stored procedure that may refuse the change. Both writers then bring the copy's periods up to
 * date on the same transaction and roll back if a step before the commit fails. A successful
 * lookup, create or update sets m_done, which makes these three return at once until initRule
 * clears it.
 */
#include "retention/aging/AMAgingRuleExtended.h"

#include <algorithm>
#include <string>

#include "Db/Proc/archAgingRuleExtendedUpdate.h"
#include "Db/Tbl/archAgingRuleExtended.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/XmlElementList.h"
#include "catalog/values/AgingRuleAnswers.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/log/EvEvent.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/extended/AMExtendedPeriod.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

constexpr size_t kMaxRules = 3;
using archmgr::catalog::values::kWithoutEnd;
using archmgr::catalog::values::kWormLessRetention;
using archmgr::catalog::values::kWormFewerJobs;

constexpr const char* kSetRulesTag = "AMAgingRuleExtended::setRules";
constexpr const char* kCreateTag = "AMAgingRuleExtended::createAgingRule";
constexpr const char* kLookupTag = "AMAgingRuleExtended::lookupAgingRule";
constexpr const char* kUpdateTag = "AMAgingRuleExtended::updateAgingRule";
constexpr const char* kDeleteTag = "AMAgingRuleExtended::deleteAgingRule";
constexpr const char* kCommitFailure = "Error committing transaction";

// The refusal text of a list, or null when the list may be taken.
const char* refusalOf(const std::vector<EXTENDED_Rule_t>& rules) {
    if (rules.size() > kMaxRules) return "Too many retention rules";
    // Starting at 0 makes the rising test below also demand at least 1 day of the first rule.
    int64_t previousDays = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
        const int64_t days = rules[i].getDays();
        if (rules[i].checkRule() != 0) return "Invalid retention rules";
        // Nothing can follow a rule without end, so -1 passes in the last place alone. With known
        // kinds, days 30, 365, -1 are accepted; -1, 30 stops here, and 30, 30 stops at the next
        // line, as 30 <= 30.
        if (days == kWithoutEnd && i + 1 != rules.size()) return "Too many retention rules";
        if (days == 0 || (days != kWithoutEnd && days <= previousDays)) return "Invalid retention days";
        previousDays = days;
    }
    return nullptr;
}

// Sorts by rule order as the catalogue's readers expect: each later rule is
// swapped with every earlier one of a greater order.
void sortByRuleOrder(std::vector<EXTENDED_Rule_t>& rules) {
    // After each round the first i + 1 rules are in order, because a displaced greater rule moves
    // to place i and is compared onward from there. Orders 3, 1, 2 become 1, 3, 2 and then 1, 2,
    // 3.
    for (size_t i = 1; i < rules.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (rules[i].getRuleOrder() < rules[j].getRuleOrder()) std::swap(rules[i], rules[j]);
}

// The update procedure's document of the whole list.
std::string rulesDocument(const std::vector<EXTENDED_Rule_t>& rules) {
    // Carries neither the copy, which the procedure takes as a separate value, nor the period
    // bounds, which periodsStored deals with afterwards.
    amhx::XmlElementList document("NimbraOperations_AgingRules");
    for (const EXTENDED_Rule_t& rule : rules)
        document.add("Extended", {{"Rule", std::to_string(rule.getRule())},
                                  {"RetentionDays", std::to_string(rule.getDays())},
                                  {"GraceDays", std::to_string(rule.getGraceDays())},
                                  {"EveryXHours", std::to_string(rule.getEveryXHours())}});
    return document.document();
}

void logRefusal(EvEvent& log, int retVal, unsigned long copyId) {
    if (retVal == kWormLessRetention)
        log.Debug(kUpdateTag,
                  "Error from ArchAgingRuleExtendedUpdate stored procedure [%d]. Reducing retention of a worm storage "
                  "policy copy [%lu] is not allowed",
                  retVal, copyId);
    else if (retVal == kWormFewerJobs)
        log.Debug(kUpdateTag,
                  "Error from ArchAgingRuleExtendedUpdate stored procedure [%d]. Less jobs will be retained if "
                  "changing extended retention rules of a worm storage policy copy [%lu]",
                  retVal, copyId);
    else
        log.Debug(kUpdateTag,
                  "Unexpected error code [%d] from ArchAgingRuleExtendedUpdate stored procedure for copy [%lu]", retVal,
                  copyId);
}

}  // namespace

AMAgingRuleExtended::AMAgingRuleExtended() { setClassName("AMAgingRuleExtended"); }

AMAgingRuleExtended::AMAgingRuleExtended(unsigned long copyId, DBtran* tran) { initialize(copyId, tran); }

void AMAgingRuleExtended::initialize(unsigned long copyId, DBtran* tran) {
    setClassName("AMAgingRuleExtended");
    initRule();
    m_copyId = copyId;
    m_tran = tran;
}

void AMAgingRuleExtended::initRule() {
    m_done = false;
    m_rules.clear();
}

void AMAgingRuleExtended::getRuleNameForGUI(EXTENDED_RULE kind, std::string& text) {
    text = extendedRuleKind(kind).guiName;
}

int AMAgingRuleExtended::getRuleEvEventCode(EXTENDED_RULE kind) { return extendedRuleKind(kind).eventCode; }

int AMAgingRuleExtended::setRules(std::vector<EXTENDED_Rule_t> rules) {
    // Emptied before the check, so a refused list leaves no rules behind and the former ones
    // cannot be written by a later create. m_done is false either way, which lets the next create
    // or update run.
    initRule();
    if (const char* refusal = refusalOf(rules)) {
        EvEvent().Debug(kSetRulesTag, "%s", refusal);
        return -1;
    }
    m_rules = std::move(rules);
    return 0;
}

int AMAgingRuleExtended::lookupAgingRule() {
    if (m_done) return 0;
    // The rows are gathered apart from m_rules, so the codes 1 and -3 leave the object's list and
    // m_done as they were.
    std::vector<EXTENDED_Rule_t> rules;
    const int rc = lookupInto(rules);
    if (rc != 0) return rc;
    m_rules = std::move(rules);
    m_done = true;
    return 0;
}

int AMAgingRuleExtended::lookupInto(std::vector<EXTENDED_Rule_t>& rules) {
    EvEvent log;
    ArchAgingRuleExtended table(m_tran);
    table.setWhere("copyId = %lld", amhx::idValue(m_copyId));  // one too wide names no rule
    table.setOrderBy("retentionRule asc");
    int state = 0;
    int rc;
    // The same state variable serves each call, so it is set once, outside the loop. The loop ends
    // on any code but DB_OK, and the check below tells the normal end, DB_NO_DATA, from an error.
    while ((rc = getNextRow(&table, &state, -1, 0)) == DB_OK) {
        const ArchAgingRuleExtended_t& row = *table.getDataPtr();
        EXTENDED_Rule_t rule;
        rule.setRule(row.retentionDays, row.retentionRule, row.currPeriodBegin, row.currPeriodEnd, row.GraceDays,
                     row.EveryXHours);
        rule.setRuleOrder();
        rules.push_back(rule);
    }
    if (rc != DB_NO_DATA) {
        log.Debug(kLookupTag, "Error [%d]: %s", rc, table.getErrorStr(rc));
        return -3;
    }
    // setRules lets no more than three rules through, so a fourth row is reported as an error and
    // the list is not cut down to three.
    if (rules.size() > kMaxRules) {
        log.Debug(kLookupTag, "Too many rules for copy [%ld]. Database error.", static_cast<long>(m_copyId));
        return -3;
    }
    if (rules.empty()) return 1;
    sortByRuleOrder(rules);
    return 0;
}

// Its callers run it after the rules are written and on the same transaction. The order of the
// conditions matters: the copy must fit its column, then the periods object is initialized, and
// then its periods are updated for today's local midnight. The first step that fails skips the
// rest and gives false, on which the caller rolls back.
bool AMAgingRuleExtended::periodsStored(DBtran* tran) const {
    AMExtendedPeriod periods;
    const auto copyId = amhx::column32(m_copyId);
    return copyId && periods.initialize(*copyId, tran) == 0 &&
           periods.updateCurrentPeriods(amhx::retention::localMidnight(zk::seams::nowSeconds()), tran) == 0;
}

int AMAgingRuleExtended::insertRules(DBtran* tran) {
    // A copy too wide for its column gets no rules, never the copy of its low half.
    const auto copyId = amhx::column32(m_copyId);
    if (!copyId) {
        EvEvent().Debug(kCreateTag, "Copy [%lu] does not fit its column", m_copyId);
        return DB_NO_DATA;
    }
    ArchAgingRuleExtended table(tran);
    for (const EXTENDED_Rule_t& rule : m_rules) {
        // A rule of kind none ends the list, so the rules behind it are not written. An empty list
        // writes nothing and still gives DB_OK.
        if (rule.getRule() == EXTENDED_RULE_NONE) break;
        ArchAgingRuleExtended_t record;
        record.copyId = *copyId;
        record.retentionDays = zkcast::d(rule.getDays());
        record.retentionRule = zkcast::d(rule.getRule());
        record.GraceDays = zkcast::d(rule.getGraceDays());
        record.EveryXHours = zkcast::d(rule.getEveryXHours());
        table.setValues(&record);
        const int rc = table.rowInsert(true);
        if (rc != DB_OK) {
            EvEvent().Debug(kCreateTag, "Error [%d]: %s", rc, table.getErrorStr(rc));
            return rc;
        }
    }
    return DB_OK;
}

int AMAgingRuleExtended::createAgingRule() {
    if (m_done) return 0;
    EvEvent log;
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kCreateTag) != DB_OK) return amhx::kStatusFailed;
    // The rows come first because the periods belong to them; after a failed insert the periods
    // are not attempted. Whatever code insertRules gives, the caller sees 2.
    if (insertRules(tran.get()) != DB_OK || !periodsStored(tran.get())) {
        tran.rollback();
        return amhx::kStatusFailed;
    }
    const int rc = tran.commit(log, kCreateTag, kCommitFailure);
    if (rc != DB_OK) return rc;
    m_done = true;
    return 0;
}

// False when the procedure's row cannot be read; else its retVal in retVal.
bool AMAgingRuleExtended::runUpdate(DBtran* tran, int& retVal) {
    const auto copyId = amhx::column32(m_copyId);
    if (!copyId) {
        EvEvent().Debug(kUpdateTag, "Copy [%lu] does not fit its column", m_copyId);
        return false;
    }
    ArchAgingRuleExtendedUpdate update(tran);
    // A named variable, so that the text behind c_str() lives until the row has been fetched.
    const std::string document = rulesDocument(m_rules);
    update.setValues(*copyId, document.c_str());
    int state = 0;
    // The procedure answers with a row, so DB_NO_DATA is a failure too: without retVal nobody can
    // tell whether the list was accepted.
    const int rc = getNextRow(&update, &state, -1, 0);
    if (rc != DB_OK) {
        EvEvent().Debug(kUpdateTag, "Error: %s", update.getErrorStr(rc));
        return false;
    }
    retVal = update.getDataPtr()->retVal;
    return true;
}

int AMAgingRuleExtended::updateAgingRule() {
    if (m_done) return 0;
    EvEvent log;
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kUpdateTag) != DB_OK) return -1;
    int retVal = 0;
    // There are two kinds of failure. False means that no answer came and gives 2, while a nonzero
    // retVal is the procedure's refusal and goes to the caller unchanged. The periods are stored
    // only after an accepted replacement.
    if (!runUpdate(tran.get(), retVal)) {
        tran.rollback();
        return amhx::kStatusFailed;
    }
    if (retVal != 0) {
        logRefusal(log, retVal, m_copyId);
        tran.rollback();
        return retVal;
    }
    if (!periodsStored(tran.get())) {
        tran.rollback();
        return amhx::kStatusFailed;
    }
    if (tran.commit(log, kUpdateTag, kCommitFailure) != DB_OK) return -1;
    m_done = true;
    return 0;
}

int AMAgingRuleExtended::deleteAgingRule() {
    EvEvent log;
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kDeleteTag) != DB_OK) return -1;
    ArchAgingRuleExtended table(tran.get());
    table.setWhere("copyId = %lld", amhx::idValue(m_copyId));  // one too wide names no rule
    const int rc = table.rowDelete();
    // A copy without rules ends here as well, since DB_NO_DATA is not let through, unlike in
    // MultiAgingRules.
    if (rc != DB_OK) {
        log.Debug(kDeleteTag, "Error [%d]: %s", rc, table.getErrorStr(rc));
        tran.rollback();
        return -1;
    }
    if (tran.commit(log, kDeleteTag, kCommitFailure) != DB_OK) return -1;
    // The list is emptied once the delete is committed, so a failed call keeps it.
    initRule();
    return 0;
}
