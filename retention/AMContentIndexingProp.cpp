// The property row of the content-indexing picker: look-up, accessors,
// checks, insert, rewrite, removal and description.
#include "retention/AMContentIndexingProp.h"

#include <cstdlib>
#include <cstring>

#include "Db/Proc/archContentIndexingGetProp.h"
#include "Db/Proc/archContentIndexingRemoveProp.h"
#include "Db/Tbl/APP_CustomCalendar.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/PickerValueChecks.h"
#include "retention/SelectionRuleText.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CatalogReads.h"

namespace {

using namespace retention::picker;

constexpr const char* kLookup = "AMContentIndexingProp::lookupProp()";
constexpr const char* kCreate = "AMContentIndexingProp::createProp()";
constexpr const char* kUpdate = "AMContentIndexingProp::updateProp()";
constexpr const char* kVerify = "AMContentIndexingProp::verifyProp()";
constexpr const char* kDelete = "AMContentIndexingProp::deleteProp()";
// kRefused is a return code, while kNoRow and kReadFailed are also values of status. A status of
// -1 means that no lookup was made.
constexpr int kRefused = -1;
constexpr int kNoRow = -2;
constexpr int kReadFailed = -3;
// verifyProp accepts both of these types without checking values or deriving periods. kTypeNone
// also stands in for types without periods when the values are checked.
constexpr int kTypeNone = 0;
constexpr int kTypeManual = 9;

// The rewrite of every column but the key; the three texts are bound values.
constexpr const char* kRewriteSet =
    "enabled=%d,type=%d,flags=%d,cloudId=%d,startTime=%lld,sourceCopyId=%d,deferredDays=%d,retentionDays=%d,"
    "numPeriod=%d,dayNumber=%d,startPeriod=%lld,nextPeriod=%lld,prevPeriodBegin=%lld,nextPeriodEnd=%lld,"
    "calendarId=%d,minDocSizeKB=%d,maxDocSizeKB=%d,filterSelected=%d,includeDocTypes='%s',excludeDocTypes='%s',"
    "entityIds='%s'";

// A non-zero status takes the place of the value, so callers of the accessors must be ready for a
// negative result.
int64_t orStatus(int status, int64_t value) { return status == 0 ? value : status; }
int64_t orZeroWhenMissing(int status, int64_t value) { return status == kNoRow ? 0 : orStatus(status, value); }

// The content-indexing types with periods: no hourly type.
bool hasMidnightPeriods(int type) { return type != kHourly && hasPeriods(type); }

// The rewrite binds its texts with %s, which needs a real pointer, so a null text is stored as an
// empty string.
const char* orEmpty(const char* text) { return text ? text : ""; }

// An owned text of the row replaced by a copy of another (null stays null).
void replaceText(char*& field, const char* from) {
    // The old text is freed before the copy is made, so from must not point into the field itself.
    // Freeing a null field does nothing.
    free(field);
    field = from ? strdup(from) : nullptr;
}

}  // namespace

AMContentIndexingProp::AMContentIndexingProp(DBtran* tran) : tran(tran) { setClassName("AMContentIndexingProp"); }

// Only the id is set and status stays -1: the accessors give -1 until a lookup, setProp or a
// successful verifyProp. The held id lets lookupProp(0) find the policy.
AMContentIndexingProp::AMContentIndexingProp(unsigned long archGroupId, DBtran* tran) : AMContentIndexingProp(tran) {
    prop.archGroupId = static_cast<int>(archGroupId & 0xFFFFFFFFUL);
}

int64_t AMContentIndexingProp::getType() const { return orZeroWhenMissing(status, prop.type); }
int64_t AMContentIndexingProp::getFlags() const { return orZeroWhenMissing(status, prop.flags); }
int64_t AMContentIndexingProp::getCloudId() const { return orZeroWhenMissing(status, prop.cloudId); }
int64_t AMContentIndexingProp::getStartTime() const { return orZeroWhenMissing(status, prop.startTime); }
int64_t AMContentIndexingProp::getSourceCopyId() const { return orZeroWhenMissing(status, prop.sourceCopyId); }
int64_t AMContentIndexingProp::getDeferredDays() const { return orZeroWhenMissing(status, prop.deferredDays); }
int64_t AMContentIndexingProp::getRetentionDays() const { return orZeroWhenMissing(status, prop.retentionDays); }
// From here on a missing row is not turned into 0: with status -2, getType() gives 0 but
// getNumPeriod() gives -2.
int64_t AMContentIndexingProp::getNumPeriod() const { return orStatus(status, prop.numPeriod); }
int64_t AMContentIndexingProp::getDayNumber() const { return orStatus(status, prop.dayNumber); }
int64_t AMContentIndexingProp::getStartPeriod() const { return orStatus(status, prop.startPeriod); }
int64_t AMContentIndexingProp::getNextPeriod() const { return orStatus(status, prop.nextPeriod); }
int64_t AMContentIndexingProp::getPrevPeriodBegin() const { return orStatus(status, prop.prevPeriodBegin); }
int64_t AMContentIndexingProp::getNextPeriodEnd() const { return orStatus(status, prop.nextPeriodEnd); }

// Values for another calendar are dropped silently, so the property with its calendarId has to be
// in place first. A type above 0 given here spares verifyProp its own calendar read.
void AMContentIndexingProp::setCalendar(int calendarId, int type, int year, int month, int date) {
    if (calendarId != prop.calendarId) return;
    calType = type;
    beginYear = year;
    beginMonth = month;
    beginDate = date;
}

// Status 0 makes the object count as looked up, so the accessors and updateProp work without a
// database read.
void AMContentIndexingProp::setProp(const ArchContentIndexingRules_t* in) {
    prop = *in;
    status = 0;
}

int AMContentIndexingProp::getProp(ArchContentIndexingRules_t& out) const {
    if (status != 0) return status;
    out = prop;
    return 0;
}

// The property columns of a procedure row; operationType stays as it was.
void AMContentIndexingProp::takeRow(const ArchContentIndexingGetProp_t& row) {
    prop.archGroupId = row.archGroupId;
    prop.enabled = row.enabled;
    prop.type = row.type;
    prop.flags = row.flags;
    prop.cloudId = row.cloudId;
    prop.startTime = row.startTime;
    prop.sourceCopyId = row.sourceCopyId;
    prop.deferredDays = row.deferredDays;
    prop.retentionDays = row.retentionDays;
    prop.numPeriod = row.numPeriod;
    prop.dayNumber = row.dayNumber;
    prop.startPeriod = row.startPeriod;
    prop.nextPeriod = row.nextPeriod;
    prop.prevPeriodBegin = row.prevPeriodBegin;
    prop.nextPeriodEnd = row.nextPeriodEnd;
    prop.calendarId = row.calendarId;
    prop.minDocSizeKB = row.minDocSizeKB;
    prop.maxDocSizeKB = row.maxDocSizeKB;
    prop.filterSelected = row.filterSelected;
    // The texts are duplicated so that prop owns them and does not share the row's pointers.
    replaceText(prop.includeDocTypes, row.includeDocTypes);
    replaceText(prop.excludeDocTypes, row.excludeDocTypes);
    replaceText(prop.entityIds, row.entityIds);
    // The calendar comes with the same read, so a custom calendar with a type above 0 needs no
    // second query in verifyProp.
    calType = row.calendarType;
    beginYear = row.beginYear;
    beginMonth = row.beginMonth;
    beginDate = row.beginDate;
}

// A missing row also returns 0, so callers must look at getStatus() to tell it from a found one.
// The id passed in replaces the held one even when the lookup then fails, and the other columns of
// prop keep their former values unless a row is read.
int AMContentIndexingProp::lookupProp(int archGroupId) {
    if (archGroupId > 0) prop.archGroupId = archGroupId;
    if (prop.archGroupId <= 1) {
        log.debug("%s: Invalid archGroupId [%d]", kLookup, prop.archGroupId);
        status = kReadFailed;
        return kFailed;
    }
    ArchContentIndexingGetProp read(tran);
    amhx::readOutsideTran(read, tran);
    read.setValues(prop.archGroupId, 0);
    const int rc = getOneRow(read, false, -1, 0);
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

// A missing calendar row is a failure here, unlike a missing property in lookupProp, because
// custom periods cannot be derived without the calendar's type and begin date.
int AMContentIndexingProp::readCalendar() {
    APP_CustomCalendar calendar(tran);
    amhx::readOutsideTran(calendar, tran);
    calendar.setWhere("id = %d", prop.calendarId);
    const int rc = getOneRow(calendar, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.debug("%s: Error retrieving calendar [%d]: %s", kVerify, prop.calendarId, calendar.getErrorStr(rc));
        return kFailed;
    }
    const APP_CustomCalendar_t& row = *calendar.getDataPtr();
    calType = row.calType;
    beginYear = row.beginYear;
    beginMonth = row.beginMonth;
    beginDate = row.beginDate;
    return 0;
}

// Status -2 passes at once and stays. The other successful paths end with status 0, even if no
// lookup came before, and a failure leaves status as it was. The call can change prop: the day
// number of a daily rule and the period times.
int AMContentIndexingProp::verifyProp() {
    if (status == kNoRow) return 0;
    if (prop.type == kTypeNone || prop.type == kTypeManual) {
        status = 0;
        return 0;
    }
    // A daily period is whole days from the start's midnight: its day number means nothing.
    if (prop.type == kDaily) prop.dayNumber = 0;
    // Types without periods (hourly included) only need a period count.
    const int checkedType = hasMidnightPeriods(prop.type) ? prop.type : kTypeNone;
    if (!checkPickerValues(log, kVerify, checkedType, prop.numPeriod, prop.dayNumber)) return kRefused;
    // Types without periods end here, and their stored period times are left alone.
    if (!hasMidnightPeriods(prop.type)) {
        status = 0;
        return 0;
    }
    const long long midnight = retention::localMidnight(zk::seams::nowSeconds());
    // The start belongs to the period and the next start does not. A period from 1 March to 1
    // April still holds the midnight of 31 March and is kept; on 1 April a new one is derived. A
    // start or next start of 0 counts as not set and also leads to a new one.
    if (prop.startPeriod > 0 && prop.nextPeriod > 0 && prop.startPeriod <= midnight && midnight < prop.nextPeriod) {
        status = 0;
        return 0;
    }
    // The calendar is read only for a custom calendar whose type is not yet known from lookupProp,
    // setCalendar or an earlier read.
    if (prop.calendarId > 0 && calType <= 0 && readCalendar() != 0) return kFailed;
    const PeriodCalendar cal = calendar();
    PeriodTimes times;
    // The result goes into a local first, so a failed derivation does not hand half-filled times
    // to setPeriodTimes.
    if (engine(cal).derive(midnight, times) != 0) return kFailed;
    setPeriodTimes(times);
    status = 0;
    return 0;
}

// The values are checked before the transaction starts, so a refusal leaves nothing to roll back.
// The check may also fill in the current period, which is then inserted with the rest of prop.
int AMContentIndexingProp::createProp() {
    if (verifyProp() < 0) {
        log.debug("%s: Failed to call verifyProp()", kCreate);
        return kRefused;
    }
    SelectiveCopyTran own(tran, log, kCreate);
    if (own.start() != zk::db::DB_OK) return kFailed;
    ArchContentIndexingRules insert(own.get());
    insert.setValues(&prop);
    if (const int rc = insert.rowInsert(true); rc != zk::db::DB_OK) {
        log.debug("%s: Error inserting into ArchContentIndexingRules table: %s", kCreate, insert.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

int AMContentIndexingProp::deleteProp(int archGroupId) {
    // An object holding policy 7 removes 7 for deleteProp(0) and 9 for deleteProp(9); the held id
    // stays 7 in both cases. Policy 1 is accepted here, though lookupProp refuses it.
    const int policy = archGroupId >= 1 ? archGroupId : prop.archGroupId;
    if (policy < 1) {
        log.debug("%s: archGroupId is not set.", kDelete);
        return kRefused;
    }
    SelectiveCopyTran own(tran, log, kDelete);
    if (own.start() != zk::db::DB_OK) return kFailed;
    ArchContentIndexingRemoveProp remove(own.get());
    remove.setValues(policy);
    // The removal has to answer with a row: no data counts as a failure too and is rolled back.
    if (const int rc = getOneRow(remove, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("%s: Error deleting ContentIndexing properties for archGroupId [%d]: %s", kDelete, policy,
                  remove.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    if (const int rc = own.commit(); rc != zk::db::DB_OK) return rc;
    // Status changes only after the commit has succeeded, so a failed removal leaves the object as
    // it was. The old values remain in prop, but getProp, getString and updateProp now return -2.
    status = kNoRow;
    return 0;
}

int AMContentIndexingProp::updateProp() {
    // The negative status is itself the return code, so -1 can mean either that no lookup was made
    // or, from the check below, that the values were refused.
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
    // This has to come after verifyProp, which may have set a new current period, and before the
    // statement, which takes prevPeriodBegin and nextPeriodEnd from prop.
    fillOuterPeriods();
    ArchContentIndexingRules update(own.get());
    update.setWhere("archGroupId = %d", prop.archGroupId);
    // The arguments must follow the order and types of kRewriteSet, since a variadic call converts
    // nothing to fit. The times are therefore cast to long long for %lld, and a new column needs a
    // change in both places.
    const int rc = update.rowUpdate(
        kRewriteSet, prop.enabled, prop.type, prop.flags, prop.cloudId, static_cast<long long>(prop.startTime),
        prop.sourceCopyId, prop.deferredDays, prop.retentionDays, prop.numPeriod, prop.dayNumber,
        static_cast<long long>(prop.startPeriod), static_cast<long long>(prop.nextPeriod),
        static_cast<long long>(prop.prevPeriodBegin), static_cast<long long>(prop.nextPeriodEnd), prop.calendarId,
        prop.minDocSizeKB, prop.maxDocSizeKB, prop.filterSelected, orEmpty(prop.includeDocTypes),
        orEmpty(prop.excludeDocTypes), orEmpty(prop.entityIds));
    if (rc != zk::db::DB_OK) {
        log.debug("%s: Error changing Content Indexing Properties for archGroup [%d]: %s", kUpdate, prop.archGroupId,
                  update.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    log.debug(
        "%s: The Content Indexing Properties for archGroup [%d] have been changed to [type=%d, numPeriod=%d, "
        "dayNumber=%d, startPeriod=%d, nextPeriod=%d].",
        kUpdate, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber, static_cast<int>(prop.startPeriod),
        static_cast<int>(prop.nextPeriod));
    return own.commit();
}

// The text is built from prop, not from the table, so values changed by a setter show up before
// they are written. It is appended, which lets a caller put its own words in front.
int AMContentIndexingProp::getString(std::string& text, int flags) const {
    if (status != 0) return status;
    retention::appendSelectionRule(text, prop.type, prop.numPeriod, prop.dayNumber, flags,
                                   retention::UnknownWeekday::number, false);
    return 0;
}
