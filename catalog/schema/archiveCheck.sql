-- Archive checks (data verification) of the jobs on a copy. The marks of a job
-- on a copy are the low eight bits of JMJobDataStats.archCheckStatus; these
-- tables keep what the verification jobs themselves report.

-- One row per verification job and copy: the status the job last reported for
-- the copy (12 from each completion check of a running attempt, 106 at the end
-- of an attempt) and when.
CREATE TABLE IF NOT EXISTS archCheckJobStatus (
    verifyJobId INTEGER NOT NULL,
    archGrpCopyId INTEGER NOT NULL,
    archGrpId INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    modifiedTime BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (verifyJobId, archGrpCopyId)
);
CREATE INDEX IF NOT EXISTS archCheckJobStatus_status ON archCheckJobStatus (status);

-- One row per job that a verification job selected on a copy, with the time of
-- the (last) selection.
CREATE TABLE IF NOT EXISTS archCheckSelectedJob (
    verifyJobId INTEGER NOT NULL,
    archGrpCopyId INTEGER NOT NULL,
    jobId INTEGER NOT NULL,
    selectedTime BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (verifyJobId, archGrpCopyId, jobId)
);
