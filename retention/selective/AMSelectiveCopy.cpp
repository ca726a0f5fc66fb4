// The selection calendar's row: construction, accessors, and the row's
// look-up, creation, updates and removal.
#include "retention/selective/AMSelectiveCopy.h"

#include "Db/Cursor/archCopySelective.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "retention/selective/SelectiveCopyNarrow.h"
#include "retention/selective/SelectiveCopyTran.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr int kRefused = -1;
}  // namespace

// The status stays kNotLookedUp, so the getters give -1 until lookupSelectiveCopy() or
// setSelectiveCopy() has filled the row. The id is narrowed to the 32-bit form used in the row and
// in the where texts.
AMSelectiveCopy::AMSelectiveCopy(unsigned long copyId, DBtran* tran) : m_tran(tran) {
    setClassName("AMSelectiveCopy");
    m_row.copyId = zkcast::d(copyId);
}

// Starts with copy id 0; the real id has to come from setSelectiveCopy(), which replaces the whole
// row including its copyId.
AMSelectiveCopy::AMSelectiveCopy(DBtran* tran) : AMSelectiveCopy(0, tran) {}

long AMSelectiveCopy::getSelectionType() const {
    if (m_status == kNoSuchCopy) return 0;
    return m_status != kHoldsCalendar ? m_status : m_row.type;
}
long AMSelectiveCopy::getNumPeriod() const { return m_status != kHoldsCalendar ? m_status : m_row.numPeriod; }
long AMSelectiveCopy::getDayNumber() const { return m_status != kHoldsCalendar ? m_status : m_row.dayNumber; }
long AMSelectiveCopy::getStartPeriod() const { return m_status != kHoldsCalendar ? m_status : m_row.startPeriod; }
long AMSelectiveCopy::getNextPeriod() const { return m_status != kHoldsCalendar ? m_status : m_row.nextPeriod; }
long AMSelectiveCopy::getPrevPeriodBegin() const {
    return m_status != kHoldsCalendar ? m_status : m_row.prevPeriodBegin;
}
long AMSelectiveCopy::getNextPeriodEnd() const { return m_status != kHoldsCalendar ? m_status : m_row.nextPeriodEnd; }

// Since the setters leave the status alone, a value set on a fresh object is used by
// createSelectiveCopy() but is not readable through the getters, which still answer -1.
void AMSelectiveCopy::setSelectionType(unsigned long type) { m_row.type = zkcast::d(type); }
void AMSelectiveCopy::setNumPeriod(unsigned long numPeriod) { m_row.numPeriod = zkcast::d(numPeriod); }
void AMSelectiveCopy::setDayNumber(unsigned long dayNumber) { m_row.dayNumber = zkcast::d(dayNumber); }
void AMSelectiveCopy::setStartPeriod(long t) { m_row.startPeriod = t; }
void AMSelectiveCopy::setNextPeriod(long t) { m_row.nextPeriod = t; }
void AMSelectiveCopy::setPrevPeriodBegin(long t) { m_row.prevPeriodBegin = t; }
void AMSelectiveCopy::setNextPeriodEnd(long t) { m_row.nextPeriodEnd = t; }

void AMSelectiveCopy::setCopyProp(long startTime, int flags) {
    m_copyStartTime = startTime;
    m_copyFlags = flags;
}

void AMSelectiveCopy::setCalendar(int calendarId, int calendarType, int beginYear, int beginMonth, int beginDate) {
    m_calendarId = calendarId;
    m_calendarType = calendarType;
    m_beginYear = beginYear;
    m_beginMonth = beginMonth;
    m_beginDate = beginDate;
}

// Only the row and the status change here. The start time, flags and custom calendar come from
// setCopyProp() and setCalendar(), and incrementPeriod() and decrementPeriod() consult the
// calendar, so rollCopyForward() sets all three.
void AMSelectiveCopy::setSelectiveCopy(const ArchSelectiveCopy_t& row) {
    m_row = row;
    m_status = kHoldsCalendar;
}

int AMSelectiveCopy::getSelectiveCopy(ArchSelectiveCopy_t& row) const {
    // On this path the caller's row is left untouched.
    if (m_status != kHoldsCalendar) return m_status;
    row = m_row;
    return 0;
}

// The copy's properties and calendar as the cursor gives them.
void AMSelectiveCopy::takeCopyProperties(const ArchCopySelective_t& row) {
    setCopyProp(row.copyStartTime, row.copyFlags);
    setCalendar(row.calendarId, row.calendarType, row.beginYear, row.beginMonth, row.beginDate);
}

// Overwrites m_row only when a row is found. After a miss or an error the old values remain in
// m_row, and the status is what keeps the getters from returning them.
int AMSelectiveCopy::lookupSelectiveCopy() {
    constexpr const char* kTag = "ArMgrHX::lookupSelectiveCopy()";
    SelectiveCopyTran tran(m_tran, m_log, kTag);
    if (tran.start() != DB_OK) {
        m_status = kLookupFailed;
        return kStatusFailed;
    }
    ArchCopySelective cursor(tran.get());
    // The isolation is changed only on the object's own transaction; a read inside a caller's
    // transaction keeps the cursor's default.
    if (tran.isOwn()) cursor.setIsolationType(kIsolationNoTran);
    // Selects by copy id alone; updateAllPeriod() uses the same cursor the other way round, with
    // id 0, a time and a list of types.
    cursor.setValues(0, m_row.copyId, 0, "");
    int fetched = 0;
    int rc = getNextRow(cursor, &fetched, -1, 0);
    // Closed before the transaction is committed or rolled back. The row and the error text are
    // still taken from the cursor object afterwards.
    cursor.closeCursor();
    if (rc == DB_OK) {
        const ArchCopySelective_t& row = *cursor.getDataPtr();
        m_row.copyId = row.copyId;
        m_row.type = row.selectionType;
        m_row.numPeriod = row.numPeriod;
        m_row.dayNumber = row.dayNumber;
        m_row.startPeriod = row.startPeriod;
        m_row.nextPeriod = row.nextPeriod;
        m_row.prevPeriodBegin = row.prevPeriodBegin;
        m_row.nextPeriodEnd = row.nextPeriodEnd;
        takeCopyProperties(row);
        m_status = kHoldsCalendar;
    } else if (rc == DB_NO_DATA) {
        // A missing copy is not an error: the code goes on to the commit and returns its result,
        // so a caller must read the status to tell a miss from a hit.
        m_status = kNoSuchCopy;
    } else {
        m_log.Debug(kTag, "%s: Error: %s", kTag, cursor.getErrorStr(rc));
        tran.rollback();
        m_status = kLookupFailed;
        return kStatusFailed;
    }
    // A failed commit overrides a hit or a miss, so values already copied into m_row are then
    // hidden behind -3.
    if ((rc = tran.commit()) != DB_OK) m_status = kLookupFailed;
    return rc;
}

int AMSelectiveCopy::createSelectiveCopy() {
    constexpr const char* kTag = "ArMgrHX::createSelectiveCopy()";
    // Verification comes before the transaction because it may compute the current boundaries into
    // m_row, which the insert below then stores. A refusal therefore returns with no transaction
    // started.
    if (verifySelectiveCopy() < 0) {
        m_log.Debug(kTag, "%s: Failed to call verifySelectiveCopy()", kTag);
        return kRefused;
    }
    SelectiveCopyTran tran(m_tran, m_log, kTag);
    if (tran.start() != DB_OK) return kStatusFailed;
    ArchSelectiveCopy table(tran.get());
    table.setValues(&m_row);
    if (const int rc = table.rowInsert(true); rc != DB_OK) {
        m_log.Debug(kTag, "%s: Error inserting into ArchSelectiveCopy table: %s", kTag, table.getErrorStr(rc));
        return kStatusFailed;
    }
    return tran.commit();
}

int AMSelectiveCopy::updateSelectiveCopy() {
    constexpr const char* kTag = "ArMgrHX::updateSelectiveCopy()";
    // The update writes all seven columns, so the row must have been read or given whole first.
    // With setters alone, a column nobody set would be stored with whatever m_row happened to
    // hold.
    if (m_status != kHoldsCalendar) {
        m_log.Debug(kTag, "%s: A lookupSelectiveCopy() must be performed first.", kTag);
        return m_status;
    }
    if (verifySelectiveCopy() < 0) {
        m_log.Debug(kTag, "%s: verifySelectiveCopy() failed.", kTag);
        return kRefused;
    }
    SelectiveCopyTran tran(m_tran, m_log, kTag);
    if (tran.start() != DB_OK) return kStatusFailed;
    ArchSelectiveCopy table(tran.get());
    table.setWhere("copyId = %d", m_row.copyId);
    // The boundaries are 64-bit while "%d" takes an int from the variable arguments, so each one
    // must pass through seconds32(); a raw value would not match its format.
    const int rc = table.rowUpdate(
        "type = %d, numPeriod = %d, dayNumber = %d, startPeriod = %d, nextPeriod = %d, prevPeriodBegin = %d, "
        "nextPeriodEnd = %d",
        m_row.type, m_row.numPeriod, m_row.dayNumber, seconds32(m_row.startPeriod), seconds32(m_row.nextPeriod),
        seconds32(m_row.prevPeriodBegin), seconds32(m_row.nextPeriodEnd));
    // DB_NO_DATA counts as a failure here, unlike in updatePeriod(), where an unmatched row is a
    // normal outcome.
    if (rc != DB_OK) {
        m_log.Debug(kTag, "%s: Error changing Selective Copy Properties for copy [%d]: %s", kTag, m_row.copyId,
                    table.getErrorStr(rc));
        return kStatusFailed;
    }
    // Logged before the commit, so this line alone does not prove that the change was kept.
    m_log.Debug(kTag,
                "%s: The selective copy [%d] properties have been changed to [type=%d, numPeriod=%d, dayNumber=%d, "
                "startPeriod=%lu, nextPeriod=%lu].",
                kTag, m_row.copyId, m_row.type, m_row.numPeriod, m_row.dayNumber, logSeconds(m_row.startPeriod),
                logSeconds(m_row.nextPeriod));
    return tran.commit();
}

// Neither checks the status nor verifies the calendar: it stores what m_row holds, so the caller
// must have set both current boundaries first.
int AMSelectiveCopy::updatePeriod() {
    constexpr const char* kTag = "ArMgrHX::updatePeriod()";
    SelectiveCopyTran tran(m_tran, m_log, kTag);
    if (tran.start() != DB_OK) return kStatusFailed;
    // Has to run before the update text is built, because it fills the previous and next period
    // from the current boundaries.
    deriveOuterBoundaries();
    ArchSelectiveCopy table(tran.get());
    // The row matches only if one of the current boundaries differs. With 1000 and 2000 both
    // stored and held, nothing matches and DB_NO_DATA is accepted below; a difference in just the
    // outer boundaries does not cause a write.
    table.setWhere("copyId = %d AND (startPeriod != %d OR nextPeriod != %d)", m_row.copyId,
                   seconds32(m_row.startPeriod), seconds32(m_row.nextPeriod));
    const int rc =
        table.rowUpdate("startPeriod = %d, nextPeriod = %d, prevPeriodBegin = %d, nextPeriodEnd = %d",
                        seconds32(m_row.startPeriod), seconds32(m_row.nextPeriod), seconds32(m_row.prevPeriodBegin),
                        seconds32(m_row.nextPeriodEnd));
    if (rc != DB_OK && rc != DB_NO_DATA) {
        m_log.Debug(kTag, "%s: Error updating ArchSelectiveCopy ID [%d]: %s", kTag, m_row.copyId,
                    table.getErrorStr(rc));
        return kStatusFailed;
    }
    return tran.commit();
}

int AMSelectiveCopy::deleteSelectiveCopy() {
    constexpr const char* kTag = "ArMgrHX::deleteSelectiveCopy()";
    // The result can be ignored because the look-up records its outcome in m_status, which the
    // next two lines test.
    if (m_status == kNotLookedUp) lookupSelectiveCopy();
    if (m_status == kLookupFailed) return kStatusFailed;
    if (m_status == kNoSuchCopy) return 0;
    SelectiveCopyTran tran(m_tran, m_log, kTag);
    if (tran.start() != DB_OK) return kStatusFailed;
    ArchSelectiveCopy table(tran.get());
    table.setWhere("copyId = %d", m_row.copyId);
    int rc = table.rowDelete();
    if (rc != DB_OK && rc != DB_NO_DATA) {  // a copy without a selective row has nothing to delete
        m_log.Debug(kTag, "%s: Error deleting ArchSelectiveCopy [copy = %d]: %s", kTag, m_row.copyId,
                    table.getErrorStr(rc));
        return kStatusFailed;
    }
    if ((rc = tran.commit()) != DB_OK) return rc;
    // Set only after a successful commit, so a failed one leaves the status as it was and the
    // delete can be repeated. A further call after success returns 0 without touching the
    // database.
    m_status = kNoSuchCopy;
    return 0;
}
