-- The jobs whose content-index entries one pruning run removes: filled batch
-- by batch by the pruning cursor inside one transaction and emptied again by
-- its last batch (and by a first batch that finds rows of a run that failed).
CREATE TABLE IF NOT EXISTS archContentIndexPruneJobs (
    jobId INTEGER NOT NULL DEFAULT 0,
    quadrelId INTEGER NOT NULL DEFAULT 0
);
