/*
 * Loads, inserts and rewrites the archAgingRule row of one copy through an object that holds its
 * values. A caller looks the rule up, changes it with the setters and updates it, or sets values
 * on a fresh object and creates the row. m_done ties these steps together: a successful read or
 * write sets it and a setter clears it. While it is set, the three database methods return 0
 * without running a statement.
 */
#include "retention/AMAgingRule.h"

#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/archMagAFToBeAged.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

constexpr int64_t kUnset = -2;
constexpr int64_t kFlagComplete = 4;
constexpr int64_t kFlagWritten = 2;

// The row's columns are 32 bits wide: a value is stored as its low half.
int low32(int64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

}  // namespace

AMAgingRule::AMAgingRule(unsigned long copyId, DBtran* tran) : m_copyId(copyId), m_tran(tran) {
    setClassName("AMAgingRule");
    initRule();
}

// Also runs when a lookup finds no row or fails, so values from an earlier setter or lookup do not
// survive that; the copy id and the transaction stay.
void AMAgingRule::initRule() {
    m_done = false;
    m_cycles = kUnset;
    m_days = kUnset;
    m_flags = 0;
    m_minutesSinceDayStarts = 0;
    m_weekStart = 5;
    m_monthStart = 1;
    m_yearStart = 0;
    m_archiverRetDays = -1;
    m_jobs = 0;
}

// One of the three is enough: days of 30 with cycles still at -2 is ready, and so is flag 4 alone.
bool AMAgingRule::isReady() const { return (m_flags & kFlagComplete) != 0 || m_cycles != kUnset || m_days != kUnset; }

void AMAgingRule::setDays(long days) {
    m_days = days;
    m_done = false;
}

void AMAgingRule::setCycles(long cycles) {
    m_cycles = cycles;
    m_done = false;
}

void AMAgingRule::setFlags(long flags) {
    m_flags = flags;
    m_done = false;
}

// A setter clears m_done, so a lookup after it reads the row again and overwrites the value just
// set: look up first, then set.
int AMAgingRule::lookupAgingRule() {
    if (m_done) return 0;
    EvEvent log;
    ArchAgingRule rule(m_tran);
    rule.setWhere("copyId = %d", low32(static_cast<int64_t>(m_copyId)));
    const int rc = getOneRow(&rule, false, -1, 0);
    if (rc == DB_NO_DATA) {
        initRule();
        log.Debug("AMAgingRule::lookupAgingRule", "Aging Rule does not exist for copy [%lu]", m_copyId);
        return 1;
    }
    if (rc != DB_OK) {
        initRule();
        log.Debug("AMAgingRule::lookupAgingRule", "Error [%d]: %s", rc, rule.getErrorStr(rc));
        return -3;
    }
    const ArchAgingRule_t& row = *rule.getDataPtr();
    m_days = row.retentionDays;
    m_cycles = row.fullCycles;
    m_flags = row.flags;
    m_weekStart = row.weekStart;
    m_monthStart = row.monthStart;
    m_yearStart = row.yearStart;
    m_archiverRetDays = row.archiverRetDays;
    m_minutesSinceDayStarts = row.minutesSinceDayStarts;
    m_jobs = row.retentionJobs;
    m_done = true;
    return 0;
}

int AMAgingRule::createAgingRule() {
    if (m_done) return 0;
    if (!isReady()) return 2;
    ArchAgingRule_t record;
    record.copyId = low32(static_cast<int64_t>(m_copyId));
    record.retentionDays = low32(m_days);
    record.fullCycles = low32(m_cycles);
    // Flag 2 is added to the stored value only, so flags of 4 go into the row as 6 while m_flags
    // stays 4.
    record.flags = low32(m_flags | kFlagWritten);
    record.weekStart = low32(m_weekStart);
    record.monthStart = low32(m_monthStart);
    record.yearStart = low32(m_yearStart);
    record.archiverRetDays = low32(m_archiverRetDays);
    record.retentionJobs = low32(m_jobs);
    record.minutesSinceDayStarts = low32(m_minutesSinceDayStarts);
    ArchAgingRule rule(m_tran);
    rule.setValues(&record);
    const int rc = rule.rowInsert(true);
    if (rc != DB_OK) {
        EvEvent().Debug("AMAgingRule::createAgingRule", "Error [%d]: %s", rc, rule.getErrorStr(rc));
        return 2;
    }
    m_done = true;
    return 0;
}

int AMAgingRule::updateAgingRule() {
    if (m_done) return 0;
    if (!isReady()) return 2;
    EvEvent log;
    m_flags |= kFlagWritten;
    const int copyId = low32(static_cast<int64_t>(m_copyId));
    ArchAgingRule rule(m_tran);
    rule.setWhere("copyId = %d", copyId);
    int rc = rule.rowUpdate(
        "retentionDays = %d, fullCycles = %d, flags = %d, weekStart = %d, monthStart = %d, yearStart = %d, "
        "archiverRetDays = %d, minutesSinceDayStarts =%d, retentionJobs = %d",
        low32(m_days), low32(m_cycles), low32(m_flags), low32(m_weekStart), low32(m_monthStart), low32(m_yearStart),
        low32(m_archiverRetDays), low32(m_minutesSinceDayStarts), low32(m_jobs));
    if (rc != DB_OK) {
        log.Debug("AMAgingRule::updateAgingRule", "Error [%d]: %s", rc, rule.getErrorStr(rc));
        return 2;
    }
    ArchMagAFToBeAged waiting(m_tran);
    waiting.setWhere("copyId = %d", copyId);
    rc = waiting.rowDelete();
    // Having no waiting archive files is a normal result. After another error the rewritten row
    // already stands in the transaction, so the caller has to roll it back. m_done stays false,
    // and a repeated call runs both statements again.
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log.Debug("AMAgingRule::updateAgingRule", "Error [%d]: %s", rc, waiting.getErrorStr(rc));
        return 2;
    }
    m_done = true;
    return 0;
}
