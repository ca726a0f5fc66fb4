#pragma once
// The column accessors of the pickers that copy from a source copy with a
// number of readers (deferred catalog, snapshot materialisation), whose
// records have the same columns.
#include "retention/picker/PickerProperty.h"
#include "retention/picker/PickerPropertyFields.h"
#include "retention/picker/PickerPropertyTexts.h"

namespace amhx::retention::picker {

template <class Traits>
class CopyPickerProperty : public PickerProperty<Traits> {
public:
    // getType, getFlags, getStartTime and getSourceCopyId give 0 when the
    // policy has no row (status -2) and the status when it is another
    // non-zero value; the others give the status whenever it is not 0.
    long getType() const { return this->columnOrZero(this->prop.type); }
    long getFlags() const { return this->columnOrZero(this->prop.flags); }
    long getStartTime() const { return this->columnOrZero(this->prop.startTime); }
    long getSourceCopyId() const { return this->columnOrZero(this->prop.sourceCopyId); }
    long getNumPeriod() const { return this->column(this->prop.numPeriod); }
    long getDayNumber() const { return this->column(this->prop.dayNumber); }
    long getCurrPeriodBegin() const { return this->column(this->prop.currPeriodBegin); }
    long getCurrPeriodEnd() const { return this->column(this->prop.currPeriodEnd); }
    long getPrevPeriodBegin() const { return this->column(this->prop.prevPeriodBegin); }
    long getNextPeriodEnd() const { return this->column(this->prop.nextPeriodEnd); }
    long getNumOfReaders() const { return this->column(this->prop.numOfReaders); }

    void setType(unsigned long v) { this->prop.type = static_cast<int>(v); }
    void setFlags(unsigned long v) { this->prop.flags = static_cast<int>(v); }
    void setSourceCopyId(unsigned long v) { this->prop.sourceCopyId = static_cast<int>(v); }
    void setNumPeriod(unsigned long v) { this->prop.numPeriod = static_cast<int>(v); }
    void setDayNumber(unsigned long v) { this->prop.dayNumber = static_cast<int>(v); }
    void setNumOfReaders(unsigned long v) { this->prop.numOfReaders = static_cast<int>(v); }
    void setStartTime(long t) { this->prop.startTime = t; }
    void setCurrPeriodBegin(long t) { this->prop.currPeriodBegin = t; }
    void setCurrPeriodEnd(long t) { this->prop.currPeriodEnd = t; }
    void setPrevPeriodBegin(long t) { this->prop.prevPeriodBegin = t; }
    void setNextPeriodEnd(long t) { this->prop.nextPeriodEnd = t; }

protected:
    using PickerProperty<Traits>::PickerProperty;
};

// Rewrites every column but the key of the table's selected rows: the
// database code.
template <class Table, class Record>
int rewriteCopyColumns(Table& table, const Record& prop) {
    return table.rowUpdate(amhx::retention::pickerprop::kRewriteSet, prop.enabled, prop.type, prop.flags,
                           static_cast<long long>(prop.startTime), prop.sourceCopyId, prop.deferredDays,
                           prop.numPeriod, prop.dayNumber, static_cast<long long>(prop.currPeriodBegin),
                           static_cast<long long>(prop.currPeriodEnd), static_cast<long long>(prop.prevPeriodBegin),
                           static_cast<long long>(prop.nextPeriodEnd), prop.calendarId, prop.numOfReaders);
}

}  // namespace amhx::retention::picker
