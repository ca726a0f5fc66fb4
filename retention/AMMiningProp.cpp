// The property row of the mining picker: set-up from a mining subclient,
// look-up, accessors, checks, insert and rewrite.
#include "retention/AMMiningProp.h"

#include "Db/Proc/archGroupGetMiningProp.h"
#include "Db/Tbl/APP_Application.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/MiningPeriodVariant.h"
#include "retention/PickerCalendarRead.h"
#include "retention/PickerValueChecks.h"
#include "retention/SelectionRuleText.h"
#include "retention/SelectiveCopyNarrow.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CatalogReads.h"

namespace {

using namespace retention::picker;

constexpr const char* kInitialize = "AMMiningProp::initialize()";
constexpr const char* kLookup = "AMMiningProp::lookupProp()";
constexpr const char* kCreate = "AMMiningProp::createProp()";
constexpr const char* kUpdate = "AMMiningProp::updateProp()";
constexpr const char* kVerify = "AMMiningProp::verifyProp()";
// kRefused is a return value of the checks and writes, while kNoRow and kReadFailed are values of
// the status member, which the accessors hand out in place of a column.
constexpr int kRefused = -1;
constexpr int kNoRow = -2;
constexpr int kReadFailed = -3;
// verifyProp accepts types 0 and 9 without looking at their period values.
constexpr int kTypeNone = 0;
constexpr int kTypeManual = 9;
constexpr int kMiningSubclient = 0x80000;
// Policy ids 0 and 1 are turned away by both initialize and readProp.
constexpr int kLowestPolicyId = 2;

constexpr const char* kPolicyWhere = "archGroupId = %d";
// The placeholders must stay in step with the arguments of rowUpdate in updateProp, in order and
// in width: every one is %d, so the times pass through seconds32 first. The policy id is not
// rewritten; it only selects the row.
constexpr const char* kRewriteSet =
    "enabled=%d,type=%d,flags=%d,startTime=%d,deferredDays=%d,numPeriod=%d,dayNumber=%d,currPeriodBegin=%d,"
    "currPeriodEnd=%d,prevPeriodBegin=%d,nextPeriodEnd=%d,calendarId=%d";

// A column of a row read without periods: 0 for a policy without a row, the
// status for any other failure.
long orStatus(int status, long value) { return status == 0 ? value : status; }
// For a stored type of 3, status 0 gives 3, status -2 gives 0 and status -3 gives -3.
long orZeroWhenMissing(int status, long value) { return status == kNoRow ? 0 : orStatus(status, value); }

}  // namespace

AMMiningProp::AMMiningProp(DBtran* callerTran) : tran(callerTran) { setClassName("AMMiningProp"); }

// Only the id is set and status stays -1, so the getters give -1 until a lookup, a setProp or a
// passed check changes it.
AMMiningProp::AMMiningProp(int archGroupId, DBtran* callerTran) : AMMiningProp(callerTran) {
    prop.archGroupId = archGroupId;
}

int AMMiningProp::getType() const { return static_cast<int>(orZeroWhenMissing(status, prop.type)); }
int AMMiningProp::getFlags() const { return static_cast<int>(orZeroWhenMissing(status, prop.flags)); }
long AMMiningProp::getStartTime() const { return orZeroWhenMissing(status, static_cast<long>(prop.startTime)); }
int AMMiningProp::getNumPeriod() const { return static_cast<int>(orStatus(status, prop.numPeriod)); }
int AMMiningProp::getDayNumber() const { return static_cast<int>(orStatus(status, prop.dayNumber)); }
long AMMiningProp::getCurrPeriodBegin() const { return orStatus(status, static_cast<long>(prop.currPeriodBegin)); }
long AMMiningProp::getCurrPeriodEnd() const { return orStatus(status, static_cast<long>(prop.currPeriodEnd)); }
long AMMiningProp::getPrevPeriodBegin() const { return orStatus(status, static_cast<long>(prop.prevPeriodBegin)); }
long AMMiningProp::getNextPeriodEnd() const { return orStatus(status, static_cast<long>(prop.nextPeriodEnd)); }

// Values for another calendar are dropped without notice, so prop.calendarId has to be set before
// this is called.
void AMMiningProp::setCalendar(int calendarId, int type, int year, int month, int date) {
    if (calendarId != prop.calendarId) return;
    calType = type;
    beginYear = year;
    beginMonth = month;
    beginDate = date;
}

// Setting status to 0 lets updateProp, getProp and the getters work on a record that was never
// read from the database.
void AMMiningProp::setProp(const ArchGroupMiningProp_t* in) {
    prop = *in;
    status = 0;
}

int AMMiningProp::getProp(ArchGroupMiningProp_t& out) const {
    if (status != 0) return status;
    out = prop;
    return 0;
}

int AMMiningProp::initialize(int appId) {
    APP_Application subclient(tran);
    amhx::readOutsideTran(subclient, tran);
    subclient.setWhere("id = %d", appId);
    // A missing subclient counts as a failure here, unlike a missing property row in readProp.
    if (const int rc = getOneRow(subclient, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("%s: Error: %s", kInitialize, subclient.getErrorStr(rc));
        return kFailed;
    }
    const APP_Application_t& row = *subclient.getDataPtr();
    if ((row.subclientStatus & kMiningSubclient) == 0) {
        log.debug("%s: Subclint [%d] is not for a Mining Subclient", kInitialize, appId);
        return kFailed;
    }
    if (row.dataArchGrpID < kLowestPolicyId) {
        log.debug("%s: Subclint [%d] is not associated to a valid Storgae Policy", kInitialize, appId);
        return kFailed;
    }
    // The id is stored only after every check has passed, so a refused subclient leaves the held
    // policy alone. A result of 0 still does not prove that a row exists; status tells that.
    prop.archGroupId = row.dataArchGrpID;
    return lookupProp(prop.archGroupId);
}

// The procedure gives its columns in another order than the table keeps them,
// and its times as 32-bit seconds (widened with their sign).
void AMMiningProp::takeRow(const ArchGroupGetMiningProp_t& row) {
    prop.archGroupId = row.archGroupId;
    prop.enabled = row.enabled;
    prop.type = row.type;
    prop.flags = row.flags;
    prop.startTime = row.startTime;
    prop.deferredDays = row.deferredDays;
    prop.numPeriod = row.numPeriod;
    prop.dayNumber = row.dayNumber;
    prop.currPeriodBegin = row.currPeriodBegin;
    prop.currPeriodEnd = row.currPeriodEnd;
    prop.prevPeriodBegin = row.prevPeriodBegin;
    prop.nextPeriodEnd = row.nextPeriodEnd;
    prop.calendarId = row.calendarId;
    // This must follow the assignment of prop.calendarId, because setCalendar compares the two ids
    // and would otherwise ignore the calendar of a newly read row.
    setCalendar(row.calendarId, row.calendarType, row.beginYear, row.beginMonth, row.beginDate);
}

int AMMiningProp::lookupProp(int archGroupId) { return readProp(archGroupId, tran); }

int AMMiningProp::readProp(int archGroupId, DBtran* on) {
    // An id of 0 or less keeps the held one: lookupProp(0) on an object built for policy 5 reads
    // policy 5. An id of 1 does replace the held id and is then refused below.
    if (archGroupId > 0) prop.archGroupId = archGroupId;
    if (prop.archGroupId < kLowestPolicyId) {
        log.debug("%s: Invalid archGroupId [%d]", kLookup, prop.archGroupId);
        status = kReadFailed;
        return kFailed;
    }
    ArchGroupGetMiningProp read(on);
    amhx::readOutsideTran(read, on);
    read.setValues(prop.archGroupId, 0);
    const int rc = getOneRow(read, false, -1, 0);
    // A policy without a property is a normal answer: the result is 0 and only status shows the
    // gap. takeRow is not reached, so the other members of prop keep their earlier values.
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

// The calendar is read under prop.calendarId, so setCalendar accepts it; after a failed read the
// old calendar members remain.
int AMMiningProp::readCalendar() {
    PeriodCalendar read;
    if (readPickerCalendar(prop.calendarId, tran, log, kVerify, read) != 0) return kFailed;
    setCalendar(prop.calendarId, read.calType, read.beginYear, read.beginMonth, read.beginDate);
    return 0;
}

int AMMiningProp::verifyProp() {
    // Status stays -2 here, whereas the other successful ways out set it to 0.
    if (status == kNoRow) return 0;
    if (prop.type == kTypeNone || prop.type == kTypeManual) {
        status = 0;
        return 0;
    }
    // Daily periods begin at midnight: there is no start minute to keep.
    if (prop.type == kDaily) prop.dayNumber = 0;
    // Mining has no hourly periods: type 10 is checked as a type without periods.
    const int checkedType = prop.type == kHourly ? kTypeNone : prop.type;
    if (!checkPickerValues(log, kVerify, checkedType, prop.numPeriod, prop.dayNumber)) return kRefused;
    PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal, tran, log);
    // A type without periods has passed its value checks by now and needs no current period.
    if (!hasPeriods(prop.type, kMiningVariant)) {
        status = 0;
        return 0;
    }
    // The period is half open: with a begin of 1000 and an end of 2000, a today of 1999 keeps it,
    // while 2000 already belongs to the next one and leads to a new derivation. A begin or end of
    // 0 counts as no period.
    const long long today = periods.truncatedNow(zk::seams::nowSeconds());
    if (prop.currPeriodBegin > 0 && prop.currPeriodEnd > 0 && prop.currPeriodBegin <= today &&
        today < prop.currPeriodEnd) {
        status = 0;
        return 0;
    }
    // A calendar id with a type of 0 means that the calendar's values have not been loaded, as
    // after setProp on a new object. The read waits until here because a period that still holds
    // does not need it.
    if (prop.calendarId > 0 && calType <= 0) {
        if (readCalendar() != 0) return kFailed;
        // cal is a copy taken before the read, so it has to be filled again from the members that
        // readCalendar changed.
        cal = calendar();
    }
    PeriodTimes times;
    // The times go into a local first, so a failed derivation leaves the stored period in prop
    // untouched.
    if (periods.derive(today, times) != 0) return kFailed;
    setPeriodTimes(times);
    status = 0;
    return 0;
}

int AMMiningProp::createProp() {
    // The check runs before the transaction starts, so a refused record opens none, and before
    // setValues, so the inserted record carries the derived period.
    if (verifyProp() < 0) {
        log.debug("%s: Failed to call verifyProp()", kCreate);
        return kRefused;
    }
    SelectiveCopyTran own(tran, log, kCreate);
    if (own.start() != zk::db::DB_OK) return kFailed;
    ArchGroupMiningProp insert(own.get());
    insert.setValues(&prop);
    if (const int rc = insert.rowInsert(true); rc != zk::db::DB_OK) {
        log.debug("%s: Error inserting into archGroupMiningProp table: %s", kCreate, insert.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

int AMMiningProp::updateProp() {
    // A policy whose lookup found no row comes back with -2 here and nothing is written;
    // createProp makes no such test.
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
    ArchGroupMiningProp update(own.get());
    update.setWhere(kPolicyWhere, prop.archGroupId);
    // The values are those left by verifyProp, so a daily property is written with dayNumber 0 and
    // an outdated period is replaced by the newly derived one.
    const int rc = update.rowUpdate(kRewriteSet, prop.enabled, prop.type, prop.flags, seconds32(prop.startTime),
                                    prop.deferredDays, prop.numPeriod, prop.dayNumber, seconds32(prop.currPeriodBegin),
                                    seconds32(prop.currPeriodEnd), seconds32(prop.prevPeriodBegin),
                                    seconds32(prop.nextPeriodEnd), prop.calendarId);
    if (rc != zk::db::DB_OK) {
        log.debug("%s: Error changing Mining Properties for archGroup [%d]: %s", kUpdate, prop.archGroupId,
                  update.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    // This is logged before the commit, so a failed commit can still follow it.
    log.debug("%s: The Mining Properties for archGroup [%d] have been changed to [enabled=%d, type=%d, numPeriod=%d, "
              "dayNumber=%d, currPeriodBegin=%lu, currPeriodEnd=%lu].",
              kUpdate, prop.archGroupId, prop.enabled, prop.type, prop.numPeriod, prop.dayNumber,
              logSeconds(prop.currPeriodBegin), logSeconds(prop.currPeriodEnd));
    return own.commit();
}

int AMMiningProp::getString(std::string& text, int flags) const {
    if (status != 0) return status;
    // verifyProp asks the same kMiningVariant whether a type has periods, so the text and the
    // checks share one set of rules.
    retention::appendSelectionRule(text, prop.type, prop.numPeriod, prop.dayNumber, flags,
                                   retention::UnknownWeekday::number, kMiningVariant.minuteClock);
    return 0;
}
