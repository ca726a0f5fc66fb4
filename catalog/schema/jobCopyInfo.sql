-- The job-copy information: one row per finished backup that secondary copies
-- will take, written when the backup is recorded. callerValue is passed on
-- unread from the recorder; nextFullTime is the subclient's next scheduled full
-- (0 none) and dayStart the local midnight of the day the row was written.
CREATE TABLE IF NOT EXISTS JMJobCopyInfo (
    jobId INTEGER NOT NULL DEFAULT 0,
    appId INTEGER NOT NULL DEFAULT 0,
    appType INTEGER NOT NULL DEFAULT 0,
    callerValue INTEGER NOT NULL DEFAULT 0,
    startDate BIGINT NOT NULL DEFAULT 0,
    backupLevel INTEGER NOT NULL DEFAULT 0,
    fullCycleNum INTEGER NOT NULL DEFAULT 0,
    nextFullTime BIGINT NOT NULL DEFAULT 0,
    dayStart BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (jobId)
);
