/*
 * Reads, inserts, rewrites and deletes the row of one copy in archAgingRule, keeping the row's
 * values in the object between calls. Setters or lookupAgingRule fill the object, and create and
 * update then write all values at once, so an update without an earlier lookup also writes the
 * defaults of initRule. A successful lookup, create or update sets m_done, which makes the next of
 * these three return 0 at once, until a setter or initRule clears it.
 */
#include "retention/aging/AMAgingRule.h"

#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/archMagAFToBeAged.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/log/EvEvent.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

constexpr int64_t kUnset = -2;
constexpr int64_t kFlagComplete = 4;
constexpr int64_t kFlagWritten = 2;

constexpr const char* kCreateTag = "AMAgingRule::createAgingRule";
constexpr const char* kLookupTag = "AMAgingRule::lookupAgingRule";
constexpr const char* kUpdateTag = "AMAgingRule::updateAgingRule";
constexpr const char* kDeleteTag = "AMAgingRule::deleteAgingRule";

constexpr const char* kCommitFailure = "Error committing";

// Logs a statement's failure and rolls the own transaction back.
template <class Table>
void failed(amhx::CallerOrOwnTran& tran, EvEvent& log, const char* tag, Table& table, int rc) {
    log.Debug(tag, "Error [%d]: %s", rc, table.getErrorStr(rc));
    tran.rollback();
}

}  // namespace

AMAgingRule::AMAgingRule() { initialize(0, nullptr); }

AMAgingRule::AMAgingRule(unsigned long copyId, DBtran* tran) { initialize(copyId, tran); }

// Also lets an object be reused for another copy: initRule clears m_done, without which the next
// lookup would return 0 at once with the former copy's values.
void AMAgingRule::initialize(unsigned long copyId, DBtran* tran) {
    setClassName("AMAgingRule");
    m_copyId = copyId;
    m_tran = tran;
    initRule();
}

// Leaves a rule that is not ready: the flags are 0 and both days and cycles are unset, so create
// and update refuse with 2 until days, cycles or the flag 4 are supplied.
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

// One of the three conditions is enough. Days 30 with cycles -2 is ready, and so is days 0, since
// the test is against -2 and not against zero; flags 2 with both unset is not, as 2 & 4 is 0.
int AMAgingRule::isReady() const { return (m_flags & kFlagComplete) != 0 || m_cycles != kUnset || m_days != kUnset; }

int AMAgingRule::createAgingRule() {
    if (m_done) return 0;
    if (!isReady()) return amhx::kStatusFailed;
    EvEvent log;
    // A copy too wide for its column gets no rule, never the copy of its low half.
    const auto copyId = amhx::column32(m_copyId);
    if (!copyId) {
        log.Debug(kCreateTag, "Copy [%lu] does not fit its column", m_copyId);
        return amhx::kStatusFailed;
    }
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kCreateTag) != DB_OK) return amhx::kStatusFailed;
    ArchAgingRule_t record;
    record.copyId = *copyId;
    record.retentionDays = zkcast::d(m_days);
    record.fullCycles = zkcast::d(m_cycles);
    // Added with OR so that the other flags survive: 4 is stored as 6, and 6 stays 6.
    record.flags = zkcast::d(m_flags | kFlagWritten);
    record.weekStart = zkcast::d(m_weekStart);
    record.monthStart = zkcast::d(m_monthStart);
    record.yearStart = zkcast::d(m_yearStart);
    record.archiverRetDays = zkcast::d(m_archiverRetDays);
    record.retentionJobs = zkcast::d(m_jobs);
    record.minutesSinceDayStarts = zkcast::d(m_minutesSinceDayStarts);
    ArchAgingRule rule(tran.get());
    rule.setValues(&record);
    const int rc = rule.rowInsert(true);
    if (rc != DB_OK) {
        failed(tran, log, kCreateTag, rule, rc);
        return amhx::kStatusFailed;
    }
    if (tran.commit(log, kCreateTag, kCommitFailure) != DB_OK) return amhx::kStatusFailed;
    m_done = true;
    return 0;
}

int AMAgingRule::lookupAgingRule() {
    if (m_done) return 0;
    EvEvent log;
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kLookupTag) != DB_OK) {
        initRule();
        return -3;
    }
    ArchAgingRule rule(tran.get());
    rule.setWhere("copyId = %lld", amhx::idValue(m_copyId));  // one too wide names no rule
    const int rc = getOneRow(&rule, false, -1, 0);
    if (rc == DB_NO_DATA) {
        initRule();
        log.Debug(kLookupTag, "Aging Rule does not exist for copy [%lu]", m_copyId);
        // A missing row is an answer and not an error, so the transaction ends with a commit. The
        // commit's result is ignored and the call still returns 1.
        tran.commit(log, kLookupTag, kCommitFailure);
        return 1;
    }
    if (rc != DB_OK) {
        initRule();
        failed(tran, log, kLookupTag, rule, rc);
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
    // If the commit fails, the values just read stay in the object, but m_done stays false and the
    // next lookup reads the row again.
    if (tran.commit(log, kLookupTag, kCommitFailure) != DB_OK) return amhx::kStatusFailed;
    m_done = true;
    return 0;
}

int AMAgingRule::updateAgingRule() {
    if (m_done) return 0;
    if (!isReady()) return amhx::kStatusFailed;
    EvEvent log;
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kUpdateTag) != DB_OK) return amhx::kStatusFailed;
    // Changes the object itself before the statement is formatted, so that the row and m_flags
    // agree once m_done is set.
    m_flags |= kFlagWritten;
    const long long copyId = amhx::idValue(m_copyId);  // one too wide names no rule
    ArchAgingRule rule(tran.get());
    rule.setWhere("copyId = %lld", copyId);
    int rc = rule.rowUpdate(
        "retentionDays = %d, fullCycles = %d, flags = %d, weekStart = %d, monthStart = %d, yearStart = %d, "
        "archiverRetDays = %d, minutesSinceDayStarts =%d, retentionJobs = %d",
        zkcast::d(m_days), zkcast::d(m_cycles), zkcast::d(m_flags), zkcast::d(m_weekStart), zkcast::d(m_monthStart),
        zkcast::d(m_yearStart), zkcast::d(m_archiverRetDays), zkcast::d(m_minutesSinceDayStarts), zkcast::d(m_jobs));
    if (rc != DB_OK) {
        failed(tran, log, kUpdateTag, rule, rc);
        return amhx::kStatusFailed;
    }
    // Runs in the rule's transaction, so the rewrite and the removal of the waiting files take
    // effect together or not at all. Having no such files is normal, hence DB_NO_DATA passes
    // below, while for the rule itself it is a failure.
    ArchMagAFToBeAged waiting(tran.get());
    waiting.setWhere("copyId = %lld", copyId);
    rc = waiting.rowDelete();
    if (rc != DB_OK && rc != DB_NO_DATA) {
        failed(tran, log, kUpdateTag, waiting, rc);
        return amhx::kStatusFailed;
    }
    if (tran.commit(log, kUpdateTag, kCommitFailure) != DB_OK) return amhx::kStatusFailed;
    m_done = true;
    return 0;
}

int AMAgingRule::deleteAgingRule() {
    EvEvent log;
    amhx::CallerOrOwnTran tran(m_tran);
    if (tran.start(log, kDeleteTag) != DB_OK) return amhx::kStatusFailed;
    ArchAgingRule rule(tran.get());
    rule.setWhere("copyId = %lld", amhx::idValue(m_copyId));  // one too wide names no rule
    const int rc = rule.rowDelete();
    if (rc != DB_OK) {
        failed(tran, log, kDeleteTag, rule, rc);
        return amhx::kStatusFailed;
    }
    if (tran.commit(log, kDeleteTag, kCommitFailure) != DB_OK) return amhx::kStatusFailed;
    // Done after the commit, so a failed delete leaves the values in place. The copy and
    // transaction stay, and a new rule can be set and created with the same object.
    initRule();
    return 0;
}
