-- Tables that only the storage-policy look-ups' batches read. Only the columns
-- those batches use; their owners keep the rest.

-- Agent (application) types by number.
CREATE TABLE IF NOT EXISTS APP_uAGType (
    type INTEGER PRIMARY KEY,
    name VARCHAR(255) NOT NULL DEFAULT ''
);

-- Data of a job per copy; status 100 is data on the primary copy, disabled
-- bit 1 a row switched off.
CREATE TABLE IF NOT EXISTS JMJobDataStats (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL DEFAULT 2,
    appId INTEGER NOT NULL DEFAULT 0,
    archGrpId INTEGER NOT NULL DEFAULT 0,
    archGrpCopyId INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    disabled INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS JMJobDataStats_copy ON JMJobDataStats (archGrpCopyId, jobId);
