-- The months of custom calendars of type 3, one row per month: the custom year
-- and month (1 to 12) it is numbered as, its length in days and its first and
-- last day as 'YYYY-MM-DD' texts (which compare as dates). Read by the custom
-- month stepping and period starts; maintained outside the library.
CREATE TABLE IF NOT EXISTS APP_CustomCalendarMonths (
    calendarId INTEGER NOT NULL DEFAULT 0,
    year INTEGER NOT NULL DEFAULT 0,
    month INTEGER NOT NULL DEFAULT 0,
    daysCount INTEGER NOT NULL DEFAULT 0,
    startDate VARCHAR(10) NOT NULL DEFAULT '',
    endDate VARCHAR(10) NOT NULL DEFAULT '',
    PRIMARY KEY (calendarId, year, month)
);
CREATE INDEX IF NOT EXISTS APP_CustomCalendarMonths_calendarId_startDate
    ON APP_CustomCalendarMonths (calendarId, startDate);
