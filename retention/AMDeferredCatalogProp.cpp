// The deferred-catalog property row: look-up, create, update, verification,
// and the accessors.
#include "retention/AMDeferredCatalogProp.h"

#include "Db/Proc/archDeferredCatalogGetProp.h"
#include "Db/Tbl/APP_CustomCalendar.h"
#include "platform/db/DBResult.h"
#include "platform/seams/Seams.h"
#include "retention/PickerPropertyTexts.h"
#include "retention/PickerValueChecks.h"
#include "retention/SelectionRuleText.h"
#include "retention/SelectiveCopyTran.h"
#include "service/common/CatalogReads.h"

namespace picker = retention::picker;
namespace texts = archmgr::retention::pickerprop;

namespace {

constexpr const char* kClassName = "AMDeferredCatalogProp";
constexpr const char* kLookupTag = "AMDeferredCatalogProp::lookupProp()";
constexpr const char* kCreateTag = "AMDeferredCatalogProp::createProp()";
constexpr const char* kUpdateTag = "AMDeferredCatalogProp::updateProp()";
constexpr const char* kVerifyTag = "AMDeferredCatalogProp::verifyProp()";
constexpr int kRefused = -1;
constexpr int kFailed = 2;
constexpr int kNoRow = -2;
constexpr int kLookupFailed = -3;
constexpr int kNotSet = 0;
constexpr int kManual = 9;

}  // namespace

picker::HourStamp AMDeferredCatalogProp::s_periodHour;
picker::HourStamp AMDeferredCatalogProp::s_pickHour;

AMDeferredCatalogProp::AMDeferredCatalogProp(DBtran* tran) : tran(tran) { setClassName(kClassName); }

AMDeferredCatalogProp::AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran) : AMDeferredCatalogProp(tran) {
    prop.archGroupId = static_cast<int>(archGroupId & 0xFFFFFFFFUL);
}

void AMDeferredCatalogProp::resetHourStamps() {
    s_periodHour.reset();
    s_pickHour.reset();
}

int AMDeferredCatalogProp::lookupProp(int archGroupId) {
    if (archGroupId > 0) prop.archGroupId = archGroupId;
    if (prop.archGroupId <= 1) {
        log.Debug(kLookupTag, "Invalid archGroupId [%d]", prop.archGroupId);
        status = kLookupFailed;
        return kFailed;
    }
    ArchDeferredCatalogGetProp read(tran);
    amhx::readOutsideTran(read, tran);
    read.setValues(prop.archGroupId, 0);
    const int rc = getOneRow(read, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) {
        status = kNoRow;
        return 0;
    }
    if (rc != zk::db::DB_OK) {
        log.Debug(kLookupTag, "Error: %s", read.getErrorStr(rc));
        status = kLookupFailed;
        return kFailed;
    }
    const ArchDeferredCatalogGetProp_t& row = *read.getDataPtr();
    prop = fromPropertyRow(row);
    calType = row.calendarType;
    beginYear = row.beginYear;
    beginMonth = row.beginMonth;
    beginDate = row.beginDate;
    status = 0;
    return 0;
}

ArchDeferredCatalogProp_t AMDeferredCatalogProp::fromPropertyRow(const ArchDeferredCatalogGetProp_t& row) {
    ArchDeferredCatalogProp_t out;
    out.archGroupId = row.archGroupId;
    out.enabled = row.enabled;
    out.type = row.type;
    out.flags = row.flags;
    out.startTime = row.startTime;
    out.sourceCopyId = row.sourceCopyId;
    out.deferredDays = row.deferredDays;
    out.numPeriod = row.numPeriod;
    out.dayNumber = row.dayNumber;
    out.currPeriodBegin = row.currPeriodBegin;
    out.currPeriodEnd = row.currPeriodEnd;
    out.prevPeriodBegin = row.prevPeriodBegin;
    out.nextPeriodEnd = row.nextPeriodEnd;
    out.numOfReaders = row.numOfReaders;
    out.calendarId = row.calendarId;
    return out;
}

int AMDeferredCatalogProp::getProp(ArchDeferredCatalogProp_t& out) const {
    if (status != 0) return status;
    out = prop;
    return 0;
}

void AMDeferredCatalogProp::setProp(const ArchDeferredCatalogProp_t* in) {
    prop = *in;
    status = 0;
}

int AMDeferredCatalogProp::createProp() {
    SelectiveCopyTran own(tran, log, kCreateTag);
    ArchDeferredCatalogProp table(own.get());
    if (verifyProp() < 0) {
        log.Debug(kCreateTag, "%s: Failed to call verifyProp()", kCreateTag);
        return kRefused;
    }
    if (own.start() != zk::db::DB_OK) return kFailed;
    table.setValues(&prop);
    if (const int rc = table.rowInsert(true); rc != zk::db::DB_OK) {
        log.Debug(kCreateTag, "%s: Error inserting into ArchDeferredCatalogProp table: %s", kCreateTag,
                  table.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    return own.commit();
}

int AMDeferredCatalogProp::updateProp() {
    SelectiveCopyTran own(tran, log, kUpdateTag);
    ArchDeferredCatalogProp table(own.get());
    if (status != 0) {
        log.Debug(kUpdateTag, " A lookup() must be performed first.");
        return status;
    }
    if (verifyProp() < 0) {
        log.Debug(kUpdateTag, "%s: verify() failed.", kUpdateTag);
        return kRefused;
    }
    if (own.start() != zk::db::DB_OK) return kFailed;
    picker::PeriodTimes times{prop.prevPeriodBegin, prop.currPeriodBegin, prop.currPeriodEnd, prop.nextPeriodEnd};
    const picker::PeriodCalendar calendar = periodCalendar();
    picker::PickerPeriods(calendar, {kClassName}, tran, log).fillOuter(times);
    prop.prevPeriodBegin = times.prevPeriodBegin;
    prop.nextPeriodEnd = times.nextPeriodEnd;
    table.setWhere(texts::kPolicyWhere, prop.archGroupId);
    const int rc = table.rowUpdate(texts::kRewriteSet, prop.enabled, prop.type, prop.flags,
                                   static_cast<long long>(prop.startTime), prop.sourceCopyId, prop.deferredDays,
                                   prop.numPeriod, prop.dayNumber, static_cast<long long>(prop.currPeriodBegin),
                                   static_cast<long long>(prop.currPeriodEnd),
                                   static_cast<long long>(prop.prevPeriodBegin),
                                   static_cast<long long>(prop.nextPeriodEnd), prop.calendarId, prop.numOfReaders);
    if (rc != zk::db::DB_OK) {
        log.Debug(kUpdateTag, "%s: Error updating the deferred catalog properties of archGroup [%d]: %s", kUpdateTag,
                  prop.archGroupId, table.getErrorStr(rc));
        own.rollback();
        return kFailed;
    }
    log.Debug(kUpdateTag,
              "%s: The deferred catalog properties of archGroup [%d] have been changed to [type=%d, numPeriod=%d, "
              "dayNumber=%d, currPeriodBegin=%lld, currPeriodEnd=%lld].",
              kUpdateTag, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber,
              static_cast<long long>(prop.currPeriodBegin), static_cast<long long>(prop.currPeriodEnd));
    return own.commit();
}

// The custom calendar of the property, read once: 0, or kFailed (a missing
// row included).
int AMDeferredCatalogProp::readCalendar(const char* tag) {
    APP_CustomCalendar calendar(nullptr);
    amhx::readOutsideTran(calendar, tran);
    calendar.setWhere("id = %d", prop.calendarId);
    const int rc = getOneRow(calendar, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.Debug(tag, "%s: Error retrieving calendar [%d]: %s", tag, prop.calendarId, calendar.getErrorStr(rc));
        return kFailed;
    }
    const APP_CustomCalendar_t& row = *calendar.getDataPtr();
    calType = row.calType;
    beginYear = row.beginYear;
    beginMonth = row.beginMonth;
    beginDate = row.beginDate;
    return 0;
}

int AMDeferredCatalogProp::checkRanges(const char* tag) {
    return picker::checkPickerValues(log, tag, prop.type, prop.numPeriod, prop.dayNumber) ? 0 : kRefused;
}

int AMDeferredCatalogProp::verifyProp() {
    if (status == kNoRow) return 0;
    if (prop.type == kNotSet || prop.type == kManual) {
        status = 0;
        return 0;
    }
    if (checkRanges(kVerifyTag) != 0) return kRefused;
    if (!picker::hasPeriods(prop.type)) {
        status = 0;
        return 0;
    }
    picker::PeriodCalendar calendar = periodCalendar();
    picker::PickerPeriods periods(calendar, {kClassName}, tran, log);
    const long long now = periods.truncatedNow(zk::seams::nowSeconds());
    if (prop.currPeriodBegin > 0 && prop.currPeriodEnd > 0 && prop.currPeriodBegin <= now && now < prop.currPeriodEnd) {
        status = 0;
        return 0;
    }
    if (prop.calendarId > 0 && calType <= 0) {
        if (readCalendar(kVerifyTag) != 0) return kFailed;
        calendar = periodCalendar();
    }
    picker::PeriodTimes times;
    if (periods.derive(now, times) != 0) return kFailed;
    prop.prevPeriodBegin = times.prevPeriodBegin;
    prop.currPeriodBegin = times.currPeriodBegin;
    prop.currPeriodEnd = times.currPeriodEnd;
    prop.nextPeriodEnd = times.nextPeriodEnd;
    status = 0;
    return 0;
}

picker::PeriodCalendar AMDeferredCatalogProp::periodCalendar() const {
    picker::PeriodCalendar calendar;
    calendar.archGroupId = prop.archGroupId;
    calendar.type = prop.type;
    calendar.numPeriod = prop.numPeriod;
    calendar.dayNumber = prop.dayNumber;
    calendar.startTime = prop.startTime;
    calendar.calendarId = prop.calendarId;
    calendar.calType = calType;
    calendar.beginYear = beginYear;
    calendar.beginMonth = beginMonth;
    calendar.beginDate = beginDate;
    return calendar;
}

// Type, flags, start time and source copy read 0 for a missing row.
#define DEFERRED_GETTER_ZERO_WHEN_MISSING(name, column) \
    long AMDeferredCatalogProp::name() const { return status == kNoRow ? 0 : status != 0 ? status : prop.column; }
#define DEFERRED_GETTER(name, column) \
    long AMDeferredCatalogProp::name() const { return status != 0 ? status : prop.column; }
#define DEFERRED_SETTER(name, column, type) \
    void AMDeferredCatalogProp::name(type value) { prop.column = static_cast<decltype(prop.column)>(value); }

DEFERRED_GETTER_ZERO_WHEN_MISSING(getType, type)
DEFERRED_GETTER_ZERO_WHEN_MISSING(getFlags, flags)
DEFERRED_GETTER_ZERO_WHEN_MISSING(getStartTime, startTime)
DEFERRED_GETTER_ZERO_WHEN_MISSING(getSourceCopyId, sourceCopyId)
DEFERRED_GETTER(getNumPeriod, numPeriod)
DEFERRED_GETTER(getDayNumber, dayNumber)
DEFERRED_GETTER(getCurrPeriodBegin, currPeriodBegin)
DEFERRED_GETTER(getCurrPeriodEnd, currPeriodEnd)
DEFERRED_GETTER(getPrevPeriodBegin, prevPeriodBegin)
DEFERRED_GETTER(getNextPeriodEnd, nextPeriodEnd)
DEFERRED_GETTER(getNumOfReaders, numOfReaders)
DEFERRED_SETTER(setType, type, unsigned long)
DEFERRED_SETTER(setFlags, flags, unsigned long)
DEFERRED_SETTER(setSourceCopyId, sourceCopyId, unsigned long)
DEFERRED_SETTER(setNumPeriod, numPeriod, unsigned long)
DEFERRED_SETTER(setDayNumber, dayNumber, unsigned long)
DEFERRED_SETTER(setNumOfReaders, numOfReaders, unsigned long)
DEFERRED_SETTER(setStartTime, startTime, long)
DEFERRED_SETTER(setCurrPeriodBegin, currPeriodBegin, long)
DEFERRED_SETTER(setCurrPeriodEnd, currPeriodEnd, long)
DEFERRED_SETTER(setPrevPeriodBegin, prevPeriodBegin, long)
DEFERRED_SETTER(setNextPeriodEnd, nextPeriodEnd, long)

#undef DEFERRED_GETTER_ZERO_WHEN_MISSING
#undef DEFERRED_GETTER
#undef DEFERRED_SETTER

void AMDeferredCatalogProp::setCalendar(int calendarId, int type, int year, int month, int date) {
    if (calendarId != prop.calendarId) return;
    calType = type;
    beginYear = year;
    beginMonth = month;
    beginDate = date;
}

int AMDeferredCatalogProp::getString(std::string& text, int flags) const {
    if (status != 0) return status;
    retention::appendSelectionRule(text, prop.type, prop.numPeriod, prop.dayNumber, flags,
                                   retention::UnknownWeekday::number);
    return 0;
}
