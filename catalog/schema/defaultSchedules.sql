-- The entities on the deployment's default schedules: a subclient (appId) or a
-- policy copy (copyId) that the default schedule of a kind (auto-copy 1024,
-- dedup database backup 32, index backup 128, ...) runs for. The scheduler
-- reads it; the library only adds to it.
CREATE TABLE IF NOT EXISTS TM_DefaultScheduleEntity (
    scheduleKind INTEGER NOT NULL,
    appId INTEGER NOT NULL DEFAULT 0,
    copyId INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (scheduleKind, appId, copyId)
);
