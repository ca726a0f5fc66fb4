-- Tables that catalogue foreign keys name but that no catalogue family reaches:
-- only the key columns that the references use.

CREATE TABLE APP_CustomCalendar (
    id INTEGER PRIMARY KEY
);

CREATE TABLE simOperatingSystem (
    id INTEGER PRIMARY KEY,
    osFamily INTEGER NOT NULL DEFAULT 0  -- 1 Windows, 2 Unix (the client platform's reader)
);

CREATE TABLE simAllNimbraRel (
    id INTEGER PRIMARY KEY
);

CREATE TABLE JMJobStats (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    PRIMARY KEY (jobId, quadrelId)
);

CREATE TABLE MMCopyManagerCtrl (
    CopyManagerCtrlId INTEGER PRIMARY KEY
);
