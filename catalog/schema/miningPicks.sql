-- The jobs picked for mining subclients: one row per mining subclient and
-- picked job, with the job's subclient and start (so that the picks of a
-- subclient and period are found without the job tables). miningStatus is 0
-- while the job waits for a mining job; the mining side sets another value
-- once it has processed the job, after which the pick is never withdrawn.
CREATE TABLE IF NOT EXISTS archMiningPickedJobs (
    miningAppId INTEGER NOT NULL DEFAULT 0,
    jobId INTEGER NOT NULL DEFAULT 0,
    quadrelId INTEGER NOT NULL DEFAULT 0,
    appId INTEGER NOT NULL DEFAULT 0,
    startDate BIGINT NOT NULL DEFAULT 0,
    miningStatus INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (miningAppId, jobId, quadrelId)
);
CREATE INDEX IF NOT EXISTS archMiningPickedJobs_miningAppId_appId_startDate
    ON archMiningPickedJobs (miningAppId, appId, startDate);
