-- The finished jobs whose keys the clean-up has not processed yet (flags bit
-- 0x1 clear): the clean-up walks only these, however long the history grows.
CREATE INDEX IF NOT EXISTS JMJobInfoHistory_keysUnprocessed ON JMJobInfoHistory (jobId, quadrelId)
    WHERE (flags & 1) = 0;
