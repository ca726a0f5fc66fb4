-- The options that the job manager gives a job's task, one row per option: a
-- dedup-database recovery job carries the store it rebuilds as option
-- 1777365717, and reports of a store find their recovery job by that value.
CREATE TABLE IF NOT EXISTS TM_JobOptions (
    jobId INTEGER NOT NULL,
    optionId INTEGER NOT NULL,
    value BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (jobId, optionId)
);
CREATE INDEX IF NOT EXISTS TM_JobOptions_optionId_value ON TM_JobOptions (optionId, value);
