-- The snapshot job statistics that snapshot materialisation reads and writes,
-- laid out as their family will be.

-- One row per snapshot backup job: materializationStatus 100 the snapshot is
-- on media, 101 to 104 it waits; disabled bit 1 a job withdrawn.
CREATE TABLE IF NOT EXISTS JMJobSnapshotStats (
    jobId INTEGER DEFAULT 0,
    quadrelId INTEGER DEFAULT 0,
    materializationStatus INTEGER DEFAULT 0,
    disabled INTEGER DEFAULT 0,
    materializationJobId INTEGER DEFAULT 0,
    appId INTEGER DEFAULT 0,
    archGrpId INTEGER DEFAULT 0,
    unPickReason INTEGER DEFAULT 0,
    flags INTEGER DEFAULT 0,
    PRIMARY KEY (jobId, quadrelId)
);
CREATE INDEX IF NOT EXISTS JMJobSnapshotStats_appId_jobId ON JMJobSnapshotStats (appId, jobId);
