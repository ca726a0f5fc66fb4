-- The restore jobs that were told an archive file they read is open, with the
-- event's message id: the event is raised once per restore job.
CREATE TABLE IF NOT EXISTS archFileOpenEventLog (
    restoreJobId INTEGER NOT NULL,
    messageId INTEGER NOT NULL,
    PRIMARY KEY (restoreJobId, messageId)
);
