-- The virtual machines that analytics jobs work on: one row per job, subclient
-- and pseudo-client, as the analytics client handed them in, with the result
-- of the last analysis reported for them (documents found, status, the
-- archive file analysed and the report's kind).
CREATE TABLE IF NOT EXISTS archAnalyticsVM (
    jobId BIGINT NOT NULL DEFAULT 0,
    appId INTEGER NOT NULL DEFAULT 0,
    pseudoClientId INTEGER NOT NULL DEFAULT 0,
    quadrelId INTEGER NOT NULL DEFAULT 0,
    clientId INTEGER NOT NULL DEFAULT 0,
    appType INTEGER NOT NULL DEFAULT 0,
    backupSetId INTEGER NOT NULL DEFAULT 0,
    flags INTEGER NOT NULL DEFAULT 0,
    vmName TEXT NOT NULL DEFAULT '',
    noDocs BIGINT NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    archFileId INTEGER NOT NULL DEFAULT 0,
    reportKind INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (jobId, appId, pseudoClientId)
);
