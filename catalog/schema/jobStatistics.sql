-- The job statistics that index replacement and snapshot materialisation read
-- and write, laid out as their families will be.

-- One row per job, copy, data type and deployment: status 100 the job's data
-- of that type is on the copy, 101 to 103 still to be copied there; disabled
-- bit 1 a row switched off, 256 aged data.
CREATE TABLE IF NOT EXISTS JMJobDataStats (
    jobId INTEGER DEFAULT 0,
    archGrpId INTEGER DEFAULT 0,
    archGrpCopyId INTEGER DEFAULT 0,
    dataType INTEGER DEFAULT 0,
    opType INTEGER DEFAULT 0,
    auxCopyJobId INTEGER DEFAULT 0,
    status INTEGER DEFAULT 0,
    disabled INTEGER DEFAULT 0,
    appId INTEGER DEFAULT 0,
    quadrelId INTEGER DEFAULT 0,
    archCheckEndTime BIGINT DEFAULT 0,
    archCheckStatus INTEGER DEFAULT 0,
    retentionFlags INTEGER DEFAULT 0,
    manualRetentionEndTime BIGINT DEFAULT 0,
    copiedTime BIGINT DEFAULT 0,
    agedTime BIGINT DEFAULT 0,
    mediaDeletedTime BIGINT DEFAULT 0,
    modifiedTime BIGINT DEFAULT 0,
    sizeOnMedia BIGINT DEFAULT 0,
    agedBy BIGINT DEFAULT 0,
    flags INTEGER DEFAULT 0,
    jobSelectionTime BIGINT DEFAULT 0,
    auxCopyStatus INTEGER DEFAULT 0,
    unCompSize BIGINT DEFAULT 0,
    PRIMARY KEY (jobId, archGrpCopyId, dataType, quadrelId)
);
CREATE INDEX IF NOT EXISTS JMJobDataStats_copy ON JMJobDataStats (archGrpCopyId, jobId);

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
