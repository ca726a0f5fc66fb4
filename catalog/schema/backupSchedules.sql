-- The next run of each scheduled backup of a subclient, one row per schedule:
-- the subclient, the backup level it runs (1 full, 2 incremental, 4
-- differential) and its next run in seconds since 1970 (0 when it has none).
-- The scheduler keeps it; the library only reads it.
CREATE TABLE IF NOT EXISTS TMBackupSchedule (
    scheduleId INTEGER NOT NULL DEFAULT 0,
    appId INTEGER NOT NULL DEFAULT 0,
    backupLevel INTEGER NOT NULL DEFAULT 0,
    nextRunTime INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (scheduleId)
);
CREATE INDEX IF NOT EXISTS TMBackupSchedule_appId_backupLevel ON TMBackupSchedule (appId, backupLevel);
