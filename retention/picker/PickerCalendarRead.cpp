/*
 * Reads one custom calendar row and copies its type and begin date into a PeriodCalendar for the
 * period arithmetic.
 */
#include "retention/picker/PickerCalendarRead.h"

#include "Db/Tbl/APP_CustomCalendar.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"

namespace amhx::retention::picker {

int readPickerCalendar(int calendarId, DBtran* tran, EvDebug& log, const CalendarRead& how, PeriodCalendar& into) {
    APP_CustomCalendar calendar(how.offTran ? nullptr : tran);
    amhx::readOutsideTran(calendar, tran);
    calendar.setWhere("id = %d", calendarId);
    const int rc = getOneRow(calendar, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        // Any code but DB_OK ends here, before into is written, so a caller keeps its earlier
        // calendar values after a failure.
        writeLine(log, how.failure, how.tag, calendarId, calendar.getErrorStr(rc));
        return kStatusFailed;
    }
    const APP_CustomCalendar_t& row = *calendar.getDataPtr();
    into.calType = row.calType;
    into.beginYear = row.beginYear;
    into.beginMonth = row.beginMonth;
    into.beginDate = row.beginDate;
    return 0;
}

}  // namespace amhx::retention::picker
