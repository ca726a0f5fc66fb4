// The property row of the snapshot backup-copy picker: look-up, accessors,
// checks, insert and rewrite.
#include "retention/AMMaterializeSnapshotProp.h"

#include "Db/Proc/archMaterializeSnapshotGetProp.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/PickerCalendarRead.h"
#include "retention/PickerPropertyTexts.h"
#include "retention/PickerValueChecks.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CatalogReads.h"

namespace {

using namespace retention::picker;
namespace pickerprop = archmgr::retention::pickerprop;

// Loads, checks and writes one policy's snapshot backup-copy property, held as a record plus a
// status code. lookupProp or setProp fills the record and sets the status, and while that is not 0
// the getters answer from it instead of the record. createProp and updateProp run verifyProp
// first, which may put a newly derived period into the record, and only then open a transaction
// and write. updateProp also demands status 0 on entry. The calendar values live beside the record
// and are read on demand when a period has to be derived.
constexpr const char* kLookup = "AMMaterializeSnapshotProp::lookupProp()";
constexpr const char* kCreate = "AMMaterializeSnapshotProp::createProp()";
constexpr const char* kUpdate = "AMMaterializeSnapshotProp::updateProp()";
constexpr const char* kVerify = "AMMaterializeSnapshotProp::verifyProp()";
constexpr int kRefused = -1;
constexpr int kNoRow = -2;
constexpr int kReadFailed = -3;
constexpr int kTypeNone = 0;
constexpr int kTypeManual = 9;

// A column of a row read without periods: 0 for a policy without a row, the
// status for any other failure.
int64_t orStatus(int status, int64_t value) { return status == 0 ? value : status; }
// With status -2 the result is 0, which for the type equals kTypeNone; -1 (not looked up) and -3
// (failed read) are passed on as they are.
int64_t orZeroWhenMissing(int status, int64_t value) { return status == kNoRow ? 0 : orStatus(status, value); }

}  // namespace

AMMaterializeSnapshotProp::AMMaterializeSnapshotProp(DBtran* tran) : tran(tran) {
    setClassName("AMMaterializeSnapshotProp");
}

AMMaterializeSnapshotProp::AMMaterializeSnapshotProp(unsigned long archGroupId, DBtran* tran)
    : AMMaterializeSnapshotProp(tran) {
    // Only the id is set and status stays -1, so the getters return -1 until lookupProp(0), which
    // reads this held id, or setProp has run.
    prop.archGroupId = static_cast<int>(archGroupId & 0xFFFFFFFFUL);
}

int64_t AMMaterializeSnapshotProp::getType() const { return orZeroWhenMissing(status, prop.type); }
int64_t AMMaterializeSnapshotProp::getFlags() const { return orZeroWhenMissing(status, prop.flags); }
int64_t AMMaterializeSnapshotProp::getStartTime() const { return orZeroWhenMissing(status, prop.startTime); }
int64_t AMMaterializeSnapshotProp::getSourceCopyId() const { return orZeroWhenMissing(status, prop.sourceCopyId); }
// From here on a missing row gives -2 rather than 0, so a caller can tell it from a stored 0.
int64_t AMMaterializeSnapshotProp::getNumPeriod() const { return orStatus(status, prop.numPeriod); }
int64_t AMMaterializeSnapshotProp::getDayNumber() const { return orStatus(status, prop.dayNumber); }
int64_t AMMaterializeSnapshotProp::getCurrPeriodBegin() const { return orStatus(status, prop.currPeriodBegin); }
int64_t AMMaterializeSnapshotProp::getCurrPeriodEnd() const { return orStatus(status, prop.currPeriodEnd); }
int64_t AMMaterializeSnapshotProp::getPrevPeriodBegin() const { return orStatus(status, prop.prevPeriodBegin); }
int64_t AMMaterializeSnapshotProp::getNextPeriodEnd() const { return orStatus(status, prop.nextPeriodEnd); }
int64_t AMMaterializeSnapshotProp::getNumOfReaders() const { return orStatus(status, prop.numOfReaders); }

void AMMaterializeSnapshotProp::setCalendar(int calendarId, int type, int year, int month, int date) {
    // Values of another calendar are dropped silently, as they would shift this property's
    // periods. The record's calendarId must therefore be set before this call.
    if (calendarId != prop.calendarId) return;
    calType = type;
    beginYear = year;
    beginMonth = month;
    beginDate = date;
}

void AMMaterializeSnapshotProp::setProp(const ArchMaterializeSnapshotProp_t* in) {
    // The pointer is dereferenced unchecked, so it must not be null.
    prop = *in;
    status = 0;
}

int AMMaterializeSnapshotProp::getProp(ArchMaterializeSnapshotProp_t& out) const {
    if (status != 0) return status;
    out = prop;
    return 0;
}

void AMMaterializeSnapshotProp::takeRow(const ArchMaterializeSnapshotGetProp_t& row) {
    prop.archGroupId = row.archGroupId;
    prop.enabled = row.enabled;
    prop.type = row.type;
    prop.flags = row.flags;
    prop.startTime = row.startTime;
    prop.sourceCopyId = row.sourceCopyId;
    prop.deferredDays = row.deferredDays;
    prop.numPeriod = row.numPeriod;
    prop.dayNumber = row.dayNumber;
    prop.currPeriodBegin = row.currPeriodBegin;
    prop.currPeriodEnd = row.currPeriodEnd;
    prop.prevPeriodBegin = row.prevPeriodBegin;
    prop.nextPeriodEnd = row.nextPeriodEnd;
    prop.numOfReaders = row.numOfReaders;
    prop.calendarId = row.calendarId;
    // Set directly rather than through setCalendar, because the id and these values come from the
    // same row and belong together.
    calType = row.calendarType;
    beginYear = row.beginYear;
    beginMonth = row.beginMonth;
    beginDate = row.beginDate;
}

int AMMaterializeSnapshotProp::lookupProp(int archGroupId) {
    // An id of 0 or less keeps the held one: on an object built for policy 7, lookupProp(0) reads
    // policy 7. A positive id replaces the held one even if the read then fails.
    if (archGroupId > 0) prop.archGroupId = archGroupId;
    if (prop.archGroupId <= 1) {
        log.debug("%s: Invalid archGroupId [%d]", kLookup, prop.archGroupId);
        status = kReadFailed;
        return kFailed;
    }
    ArchMaterializeSnapshotGetProp read(tran);
    amhx::readOutsideTran(read, tran);
    read.setValues(prop.archGroupId, 0);
    const int rc = getOneRow(read, false, -1, 0);
    // A missing row is no error: the call returns 0 and only status -2 tells it from a found one.
    // Apart from the id, the record keeps its earlier contents.
    if (rc == zk::db::DB_NO_DATA) {
        status = kNoRow;
        return 0;
    }
    if (rc != zk::db::DB_OK) {
        log.debug("%s: Error: %s", kLookup, read.getErrorStr(rc));
        status = kReadFailed;
        return kFailed;
    }
    takeRow(*read.getDataPtr());
    status = 0;
    return 0;
}

int AMMaterializeSnapshotProp::readCalendar() {
    PeriodCalendar read;
    if (readPickerCalendar(prop.calendarId, tran, log, kVerify, read) != 0) return kFailed;
    // Passing the record's own id makes the id check in setCalendar succeed.
    setCalendar(prop.calendarId, read.calType, read.beginYear, read.beginMonth, read.beginDate);
    return 0;
}

int AMMaterializeSnapshotProp::verifyProp() {
    if (status == kNoRow) return 0;
    // These two types need neither value checks nor periods, so they are accepted before both.
    if (prop.type == kTypeNone || prop.type == kTypeManual) {
        status = 0;
        return 0;
    }
    if (!checkPickerValues(log, kVerify, prop.type, prop.numPeriod, prop.dayNumber)) return kRefused;
    if (!hasPeriods(prop.type)) {
        status = 0;
        return 0;
    }
    PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal);
    const long long now = periods.truncatedNow(zk::seams::nowSeconds());
    // The begin belongs to the period and the end does not: with 1000 to 2000, a now of 1999 keeps
    // the stored period and 2000 derives a new one. A begin or end of 0 means that no period is
    // stored, which also leads to derive.
    if (prop.currPeriodBegin > 0 && prop.currPeriodEnd > 0 && prop.currPeriodBegin <= now && now < prop.currPeriodEnd) {
        status = 0;
        return 0;
    }
    // The calendar is read only when a period must be derived, the property names a calendar and
    // its values are not loaded yet (calType 0).
    if (prop.calendarId > 0 && calType <= 0) {
        if (readCalendar() != 0) return kFailed;
        // periods was built from cal above, so the loaded values go into that same object before
        // derive runs.
        cal = calendar();
    }
    PeriodTimes times;
    // On failure the record's periods and the status stay as they were, because the derived times
    // are taken over only afterwards.
    if (periods.derive(now, times) != 0) return kFailed;
    setPeriodTimes(times);
    status = 0;
    return 0;
}

int AMMaterializeSnapshotProp::createProp() {
    if (verifyProp() < 0) {
        log.debug("%s: Failed to call verifyProp()", kCreate);
        return kRefused;
    }
    // Opened after the checks, so a refused property never starts a transaction.
    SelectiveCopyTran own(tran, log, kCreate);
    if (own.start() != zk::db::DB_OK) return kFailed;
    ArchMaterializeSnapshotProp insert(own.get());
    insert.setValues(&prop);
    if (const int rc = insert.rowInsert(true); rc != zk::db::DB_OK) {
        log.debug("%s: Error inserting into archMaterializeSnapshotProp table: %s", kCreate, insert.getErrorStr(rc));
        // Undoes only a transaction started here; on a caller's transaction the caller has to act
        // on the 2.
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

int AMMaterializeSnapshotProp::updateProp() {
    // Without a loaded record the rewrite would store defaults over the row's columns, so -1, -2
    // or -3 goes back to the caller and nothing is written.
    if (status != 0) {
        log.debug("%s: A lookup() must be performed first.", kUpdate);
        return status;
    }
    if (verifyProp() < 0) {
        log.debug("%s: verify() failed.", kUpdate);
        return kRefused;
    }
    SelectiveCopyTran own(tran, log, kUpdate);
    if (own.start() != zk::db::DB_OK) return kFailed;
    // Must come after verifyProp, which may have changed the current period, and before rowUpdate,
    // which takes the outer times by value.
    fillOuterPeriods();
    ArchMaterializeSnapshotProp update(own.get());
    update.setWhere(pickerprop::kPolicyWhere, prop.archGroupId);
    // The arguments fill the placeholders of kRewriteSet by position, so a column added or moved
    // there needs the same change here.
    const int rc =
        update.rowUpdate(pickerprop::kRewriteSet, prop.enabled, prop.type, prop.flags,
                         static_cast<long long>(prop.startTime), prop.sourceCopyId, prop.deferredDays, prop.numPeriod,
                         prop.dayNumber, static_cast<long long>(prop.currPeriodBegin),
                         static_cast<long long>(prop.currPeriodEnd), static_cast<long long>(prop.prevPeriodBegin),
                         static_cast<long long>(prop.nextPeriodEnd), prop.calendarId, prop.numOfReaders);
    // DB_NO_DATA is a failure too: the property was looked up or set as present, so a rewrite that
    // matches no row has stored nothing.
    if (rc != zk::db::DB_OK) {
        log.debug("%s: Error changing Snapshot Materialization Properties for archGroup [%d]: %s", kUpdate,
                  prop.archGroupId, update.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    log.debug(
        "%s: The Snapshot Materialization Properties for archGroup [%d] have been changed to [type=%d, "
        "numPeriod=%d, dayNumber=%d, currPeriodBegin=%lu, currPeriodEnd=%lu].",
        kUpdate, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber,
        static_cast<unsigned long>(prop.currPeriodBegin), static_cast<unsigned long>(prop.currPeriodEnd));
    // Runs after the row is written and before the commit, on the same transaction. It returns
    // nothing, so the result of updateProp depends on the commit alone.
    keepScheduleInStep(own.get());
    return own.commit();
}
