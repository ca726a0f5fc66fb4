/*
 * Deletes the aging rules of one copy, or sets their full cycles to zero. Both operations start a
 * transaction, run one statement on the rows matching copy and quadrelId, and commit. They work on
 * the transaction given to the constructor, or on one of their own when there is none. Finding no
 * matching rule counts as success.
 */
#include "retention/MultiAgingRules.h"

#include <limits>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"
#include "retention/CallerOrOwnTran.h"

namespace {

constexpr const char* kRulesOfCopy = "copyId = %d and quadrelId = %d";

// The ids are kept in 32-bit columns: an id beyond their range names no row,
// rather than the row its low bits happen to match.
bool fitsColumn(uint64_t id) { return id <= uint64_t(std::numeric_limits<int>::max()); }

// A statement that matched no row leaves nothing to do.
bool failed(int rc) { return rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA; }

}  // namespace

MultiAgingRules::MultiAgingRules(DBtran* tran) : m_tran(tran) { setClassName("MultiAgingRules"); }

int MultiAgingRules::deleteAgingRulesByCopy(uint64_t copyId, uint64_t quadrelId) {
    EvEvent log;
    retention::CallerOrOwnTran tran(m_tran);
    // Bound to the same transaction that is started and committed below, so the delete takes
    // effect with it.
    ArchAgingRule rules(tran.get());
    int rc = tran.start();
    if (rc != zk::db::DB_OK) {
        log.debug("Error starting transaction in MultiAgingRules::deleteAgingRules(): %s", tran.errorText(rc));
        return -1;
    }
    // Without this test the cast could hit a foreign row: 4294967301 would typically become 5. An
    // id out of range skips the delete, and the method still commits and returns 0.
    if (fitsColumn(copyId) && fitsColumn(quadrelId)) {
        rules.setWhere(kRulesOfCopy, static_cast<int>(copyId), static_cast<int>(quadrelId));
        rc = rules.rowDelete();
        if (failed(rc)) {
            log.debug("Error deleting aging rules for copy [%lu]: %s", static_cast<unsigned long>(copyId),
                      rules.getErrorStr(rc));
            tran.rollback();
            return -1;
        }
    }
    rc = tran.commit();
    if (rc != zk::db::DB_OK) {
        log.debug("Error committing transaction in MultiAgingRules::deleteAgingRules(): [%d, %s]", rc,
                  tran.errorText(rc));
        return -1;
    }
    return 0;
}

// A failed update returns the database code itself, whereas a failed start or commit returns -1,
// so callers should test for nonzero.
int MultiAgingRules::setFullCyclesToZero(uint64_t copyId, uint64_t quadrelId) {
    EvEvent log;
    retention::CallerOrOwnTran tran(m_tran);
    ArchAgingRule rules(tran.get());
    int rc = tran.start();
    if (rc != zk::db::DB_OK) {
        log.debug("Error starting transaction in MultiAgingRules::setFullCyclesToZero(): %s", tran.errorText(rc));
        return -1;
    }
    if (fitsColumn(copyId) && fitsColumn(quadrelId)) {
        rules.setWhere(kRulesOfCopy, static_cast<int>(copyId), static_cast<int>(quadrelId));
        rc = rules.rowUpdate("fullCycles = 0");
        if (failed(rc)) {
            log.debug("Error setting full cycles to zero: %s", rules.getErrorStr(rc));
            tran.rollback();
            return rc;
        }
    }
    rc = tran.commit();
    if (rc != zk::db::DB_OK) {
        log.debug("Error committing transaction in MultiAgingRules::setFullCyclesToZero(): [%d, %s]", rc,
                  tran.errorText(rc));
        return -1;
    }
    return 0;
}
