/*
 * Deletes the archAgingRule rows of one copy and quadrelId, or sets their fullCycles to 0. The two
 * public methods only describe their change in a RulesChange; changeRules starts the transaction,
 * runs the statement, commits or rolls back, and turns the outcome into the return value.
 */
#include "retention/aging/MultiAgingRules.h"

#include "Db/Tbl/archAgingRule.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"

namespace {

constexpr const char* kRulesOfCopy = "copyId = %d and quadrelId = %d";

// A statement that matched no row leaves nothing to do.
bool failed(int rc) { return rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA; }

// What one operation does to the rules of a copy and how it reports.
struct RulesChange {
    // This text and commitFailure are formats that must match the calls in changeRules: this one
    // takes the error text, the other the code and then the text. The entries are filled by
    // position, so swapping the two would still compile.
    const char* startFailure;
    void (*statementFailure)(EvEvent& log, uint64_t copyId, const char* text);
    const char* commitFailure;
    bool statementStatusIsResult;  // else a failed statement is -1
    // A plain function pointer is enough, as the lambdas passed in capture nothing.
    int (*statement)(ArchAgingRule& rules);
};

int changeRules(DBtran* caller, uint64_t copyId, uint64_t quadrelId, const RulesChange& change) {
    EvEvent log;
    amhx::CallerOrOwnTran tran(caller);
    ArchAgingRule rules(tran.get());
    int rc = tran.start();
    if (rc != zk::db::DB_OK) {
        log.debug(change.startFailure, tran.errorText(rc));
        return -1;
    }
    // With an id beyond 32 bits, such as 4294967297, whose low half is 1, the block is skipped and
    // the transaction is committed without a statement, giving 0 as for a copy without rules.
    if (const auto ids = amhx::columns32(copyId, quadrelId)) {  // an id too wide names no rule
        rules.setWhere(kRulesOfCopy, (*ids)[0], (*ids)[1]);
        rc = change.statement(rules);
        if (failed(rc)) {
            change.statementFailure(log, copyId, rules.getErrorStr(rc));
            tran.rollback();
            // A failed delete gives -1, a failed setFullCyclesToZero the database code.
            return change.statementStatusIsResult ? rc : -1;
        }
    }
    rc = tran.commit();
    if (rc != zk::db::DB_OK) {
        log.debug(change.commitFailure, rc, tran.errorText(rc));
        return -1;
    }
    return 0;
}

}  // namespace

MultiAgingRules::MultiAgingRules(DBtran* tran) : m_tran(tran) { setClassName("MultiAgingRules"); }

int MultiAgingRules::deleteAgingRulesByCopy(uint64_t copyId, uint64_t quadrelId) {
    return changeRules(m_tran, copyId, quadrelId,
                       {"Error starting transaction in MultiAgingRules::deleteAgingRules(): %s",
                        [](EvEvent& log, uint64_t copy, const char* text) {
                            log.debug("Error deleting aging rules for copy [%lu]: %s", static_cast<unsigned long>(copy),
                                      text);
                        },
                        "Error committing transaction in MultiAgingRules::deleteAgingRules(): [%d, %s]", false,
                        [](ArchAgingRule& rules) { return rules.rowDelete(); }});
}

int MultiAgingRules::setFullCyclesToZero(uint64_t copyId, uint64_t quadrelId) {
    return changeRules(m_tran, copyId, quadrelId,
                       {"Error starting transaction in MultiAgingRules::setFullCyclesToZero(): %s",
                        [](EvEvent& log, uint64_t, const char* text) {
                            log.debug("Error setting full cycles to zero: %s", text);
                        },
                        "Error committing transaction in MultiAgingRules::setFullCyclesToZero(): [%d, %s]", true,
                        [](ArchAgingRule& rules) { return rules.rowUpdate("fullCycles = 0"); }});
}
