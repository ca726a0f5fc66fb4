/*
 * Loads, checks, stores and rolls forward the record that gives a policy its selection type and
 * period times, with tables, reads and texts supplied by a traits class. A lookup fills the held
 * record and sets status, which must be 0 before the record is handed out or rewritten. Creating
 * and updating go through verifyProp, which derives the current period when the stored one no
 * longer covers now, and then write in a transaction. The pass in rollAllForward gives each
 * fetched row its own picker on one shared transaction, steps its periods and writes them with
 * updatePeriod.
 */
#pragma once
// The definitions of PickerProperty, included by each picker's property file,
// which instantiates them with its traits and its catalogue headers.
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/seams/Seams.h"
#include "retention/picker/PickerCalendarRead.h"
#include "retention/picker/PickerProperty.h"
#include "retention/picker/PickerPropertyFields.h"
#include "retention/picker/PickerPropertyTexts.h"
#include "retention/picker/PickerValueChecks.h"
#include "retention/selective/SelectionRuleText.h"
#include "retention/selective/SelectiveCopyNarrow.h"
#include "retention/selective/SelectiveCopyTran.h"

namespace amhx::retention::picker {

// Leaves out untouched unless status is 0, so a caller must test the result before using the
// record.
template <class Traits>
int PickerProperty<Traits>::getProp(Record& out) const {
    if (status != 0) return status;
    out = prop;
    return 0;
}

template <class Traits>
int PickerProperty<Traits>::getString(std::string& text, int flags) const {
    if (status != 0) return status;
    amhx::retention::appendSelectionRule(text, prop.type, prop.numPeriod, prop.dayNumber, flags,
                                   amhx::retention::UnknownWeekday::number, Traits::variant.minuteClock);
    return 0;
}

// Values for a calendar other than the record's are ignored, so the held year, month and date
// cannot describe a different calendar. They live beside the record, and calendar() joins the two.
template <class Traits>
void PickerProperty<Traits>::setCalendar(int calendarId, int type, int year, int month, int date) {
    if (calendarId != prop.calendarId) return;
    calType = type;
    beginYear = year;
    beginMonth = month;
    beginDate = date;
}

// The row carries its calendar's values, so they are assigned without setCalendar's id test.
// status is left alone and is the caller's to set.
template <class Traits>
void PickerProperty<Traits>::takeRow(const typename Traits::Row& row) {
    Traits::takeColumns(row, prop);
    calType = row.calendarType;
    beginYear = row.beginYear;
    beginMonth = row.beginMonth;
    beginDate = row.beginDate;
}

// An id of 0 or less means the policy already held in the record; a positive one replaces it, even
// when the read then fails.
template <class Traits>
int PickerProperty<Traits>::readProp(int archGroupId, DBtran* on) {
    const PickerTexts& texts = Traits::texts;
    if (archGroupId > 0) prop.archGroupId = archGroupId;
    if (prop.archGroupId <= 1) {
        writeLine(log, texts.invalidPolicy, texts.lookupTag, prop.archGroupId);
        status = kPropReadFailed;
        return kStatusFailed;
    }
    typename Traits::GetProp read(on);
    amhx::readOutsideTran(read, on);
    read.setValues(prop.archGroupId, 0);
    const int rc = getOneRow(read, false, -1, 0);
    // A policy without a row is an answer, not a failure: the result is 0 and only status tells it
    // apart, which getProp then passes on.
    if (rc == zk::db::DB_NO_DATA) {
        status = kPropNoRow;
        return 0;
    }
    if (rc != zk::db::DB_OK) {
        writeLine(log, texts.lookupError, texts.lookupTag, read.getErrorStr(rc));
        status = kPropReadFailed;
        return kStatusFailed;
    }
    takeRow(*read.getDataPtr());
    status = 0;
    return 0;
}

template <class Traits>
int PickerProperty<Traits>::createProp() {
    const PickerTexts& texts = Traits::texts;
    // Checked before the transaction starts, so a refusal has nothing to roll back. verifyProp can
    // also fill the period times in prop, which the insert then writes.
    if (verifyProp() < 0) {
        writeLine(log, texts.createRefused, texts.createTag);
        return kPropRefused;
    }
    SelectiveCopyTran own(tran, log, texts.createTag);
    if (own.start() != zk::db::DB_OK) return kStatusFailed;
    typename Traits::Table insert(own.get());
    insert.setValues(&prop);
    if (const int rc = insert.rowInsert(true); rc != zk::db::DB_OK) {
        writeLine(log, texts.insertError, texts.createTag, insert.getErrorStr(rc));
        own.rollback();
        return kStatusFailed;
    }
    return own.commit();
}

template <class Traits>
int PickerProperty<Traits>::updateProp() {
    const PickerTexts& texts = Traits::texts;
    if (status != 0) {
        writeLine(log, texts.notLookedUp, texts.updateTag);
        return status;
    }
    if (verifyProp() < 0) {
        writeLine(log, texts.updateRefused, texts.updateTag);
        return kPropRefused;
    }
    SelectiveCopyTran own(tran, log, texts.updateTag);
    if (own.start() != zk::db::DB_OK) return kStatusFailed;
    // verifyProp leaves the outer times as they were when the current period still holds, so they
    // are filled after it and before the record is rewritten.
    if (Traits::rewriteFillsOuter) fillOuterPeriods();
    typename Traits::Table update(own.get());
    update.setWhere(amhx::retention::pickerprop::kPolicyWhere, prop.archGroupId);
    if (const int rc = Traits::rewrite(update, prop); rc != zk::db::DB_OK) {
        writeLine(log, texts.updateError, texts.updateTag, prop.archGroupId, update.getErrorStr(rc));
        own.rollback();
        return kStatusFailed;
    }
    Traits::logChanged(log, texts.updateTag, prop);
    // Runs before the commit and on the same transaction, so writes made through it stand or fall
    // with the rewrite. The cast needs Traits::Picker to derive from this class.
    Traits::afterRewrite(static_cast<typename Traits::Picker&>(*this), own.get());
    return own.commit();
}

template <class Traits>
int PickerProperty<Traits>::readCalendar() {
    PeriodCalendar read;
    const CalendarRead how{Traits::texts.verifyTag, Traits::texts.calendarError, Traits::calendarOffTran};
    if (readPickerCalendar(prop.calendarId, tran, log, how, read) != 0) return kStatusFailed;
    // Passing the record's own id makes setCalendar's id test succeed. A failed read has already
    // returned, so the held values change only on success.
    setCalendar(prop.calendarId, read.calType, read.beginYear, read.beginMonth, read.beginDate);
    return 0;
}

template <class Traits>
int PickerProperty<Traits>::verifyProp() {
    constexpr int kTypeNone = 0;
    constexpr int kTypeManual = 9;
    if (status == kPropNoRow) return 0;
    if (prop.type == kTypeNone || prop.type == kTypeManual) {
        status = 0;
        return 0;
    }
    // Where daily periods begin at midnight there is no start minute to keep.
    if (Traits::dailyWithoutDay && prop.type == kDaily) prop.dayNumber = 0;
    // A type without periods (for this picker) only needs a period count.
    const bool periodic = hasPeriods(prop.type, Traits::stepVariant);
    if (!checkPickerValues(log, Traits::texts.verifyTag, periodic ? prop.type : kTypeNone, prop.numPeriod,
                           prop.dayNumber)) {
        return kPropRefused;
    }
    if (!periodic) {
        status = 0;
        return 0;
    }
    PeriodCalendar cal = calendar();
    PickerPeriods periods = engine(cal);
    const long long now = periods.truncatedNow(zk::seams::nowSeconds());
    const long long begin = prop.*Traits::currBegin;
    const long long end = prop.*Traits::currEnd;
    // The period is half open: with begin 100 and end 200, a now of 199 keeps the stored times and
    // 200 derives new ones. A begin or end of 0 counts as not set and also leads to the
    // derivation.
    if (begin > 0 && end > 0 && begin <= now && now < end) {
        status = 0;
        return 0;
    }
    // A calType of 0 or less counts as calendar values not yet held, so the extra read is made
    // only for a record that names a calendar without them.
    if (prop.calendarId > 0 && calType <= 0) {
        if (readCalendar() != 0) return kStatusFailed;
        cal = calendar();
    }
    PeriodTimes times;
    // Derived into a local first, so a failure leaves the record's period times unchanged.
    if (periods.derive(now, times) != 0) return kStatusFailed;
    setPeriodTimes(times);
    status = 0;
    return 0;
}

template <class Traits>
PeriodCalendar PickerProperty<Traits>::calendar() const {
    return calendarOf(prop, calType, beginYear, beginMonth, beginDate);
}

// The traits say which record fields hold the current period, hence the member pointers;
// periodTimesOf works only with fixed field names. setPeriodTimes must write through the same
// pointers.
template <class Traits>
PeriodTimes PickerProperty<Traits>::periodTimes() const {
    return {prop.prevPeriodBegin, prop.*Traits::currBegin, prop.*Traits::currEnd, prop.nextPeriodEnd};
}

template <class Traits>
void PickerProperty<Traits>::setPeriodTimes(const PeriodTimes& times) {
    prop.prevPeriodBegin = times.prevPeriodBegin;
    prop.*Traits::currBegin = times.currPeriodBegin;
    prop.*Traits::currEnd = times.currPeriodEnd;
    prop.nextPeriodEnd = times.nextPeriodEnd;
}

template <class Traits>
void PickerProperty<Traits>::fillOuterPeriods() {
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    engine(cal).fillOuter(times);
    setPeriodTimes(times);
}

template <class Traits>
int PickerProperty<Traits>::updatePeriod() {
    const char* tag = Traits::texts.updatePeriodTag;
    SelectiveCopyTran own(tran, log, tag);
    if (own.start() != zk::db::DB_OK) return kStatusFailed;
    // Comes before the values are bound, because the previous begin and next end are written
    // together with the current period.
    fillOuterPeriods();
    typename Traits::Table update(own.get());
    const long long begin = prop.*Traits::currBegin;
    const long long end = prop.*Traits::currEnd;
    update.setWhere(Traits::periodWrite.where, prop.archGroupId, Traits::bound(begin), Traits::bound(end));
    const int rc = update.rowUpdate(Traits::periodWrite.set, Traits::bound(begin), Traits::bound(end),
                                    Traits::bound(prop.prevPeriodBegin), Traits::bound(prop.nextPeriodEnd));
    // No matching row is accepted: with a where text such as kAdvanceWhere, a policy that already
    // holds this period matches nothing and needs no write.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        writeLine(log, Traits::texts.periodWriteError, tag, prop.archGroupId, update.getErrorStr(rc));
        own.rollback();
        return kStatusFailed;
    }
    return own.commit();
}

template <class Traits>
int PickerProperty<Traits>::rollRowForward(long now, EvEvent& passLog) {
    // Without a current period there is nothing to step from, so verifyProp is used to derive one
    // instead of rollForward.
    if (prop.*Traits::currBegin < 1 || prop.*Traits::currEnd < 1) {
        verifyProp();
        updatePeriod();
        return 0;
    }
    constexpr RollPassForm form = Traits::pass;
    if (form.skipWithoutPeriods && !hasPeriods(prop.type)) {
        passLog.Debug(Traits::texts.passTag,
                      "Skipping storage policy [%d]: its selection type [%d] has no periods to roll forward",
                      prop.archGroupId, prop.type);
        return 0;
    }
    const PeriodCalendar cal = calendar();
    PeriodTimes times = periodTimes();
    // The step works on a copy of the times, so a failure returns with the held record unchanged
    // and nothing written for this row.
    if (engine(cal, tran, form.stepsLogToPass ? passLog : log).rollForward(now, times) != 0) return kStatusFailed;
    setPeriodTimes(times);
    updatePeriod();
    return 0;
}

// A caller that does not get the claim returns 0 without reading a row. Otherwise one row's
// failure rolls back the pass and ends it, so later rows are not visited.
template <class Traits>
int PickerProperty<Traits>::rollAllForward(long now, DBtran* callerTran) {
    if (!updateAllStamp().claim()) return 0;
    const char* tag = Traits::texts.passTag;
    constexpr RollPassForm form = Traits::pass;
    EvEvent passLog;
    passLog.Debug(tag, "Starting");
    amhx::CallerOrOwnTran pass(callerTran);
    if (const int rc = pass.start(); rc != zk::db::DB_OK) {
        passLog.Debug(tag, "Error starting transaction: %s", pass.errorText(rc));
        return kStatusFailed;
    }
    typename Traits::GetProp due(nullptr);
    if (form.isolatedRead) due.setIsolationType(amhx::kIsolationNoTran);
    // Here the policy is 0 and the time is set, the reverse of readProp, which passes a policy and
    // a time of 0.
    due.setValues(0, seconds32(now));
    int fetched = 0;
    int rc;
    while ((rc = getNextRow(due, &fetched, -1, 0)) == zk::db::DB_OK) {
        typename Traits::Picker row(pass.get());
        PickerProperty& property = row;
        property.takeRow(*due.getDataPtr());
        // takeRow does not touch status, and verifyProp returns early on kPropNoRow, so the
        // fetched row is marked as found.
        property.status = 0;
        if (property.rollRowForward(now, passLog) != 0) {
            if (form.closeCursorOnFailure) due.closeCursor();
            pass.rollback();
            return kStatusFailed;
        }
    }
    // The loop ends on any code but DB_OK; only DB_NO_DATA means the rows ran out, and anything
    // else undoes the pass.
    if (rc != zk::db::DB_NO_DATA) {
        passLog.Debug(tag, "Error: %s", due.getErrorStr(rc));
        pass.rollback();
        return kStatusFailed;
    }
    rc = pass.commit();
    if (rc != zk::db::DB_OK) passLog.Debug(tag, "Error committing transaction: [%d, %s]", rc, pass.errorText(rc));
    return rc;
}

}  // namespace amhx::retention::picker
