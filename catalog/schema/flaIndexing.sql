-- The FLA indexing state of each archive file: flags 64 indexed, 32 being
-- indexed, 0 not started; indexTime in Unix seconds (UTC).
CREATE TABLE IF NOT EXISTS archFLAIndexingInfo (
    archFileId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL DEFAULT 2,
    cloudId INTEGER NOT NULL DEFAULT 0,
    flags INTEGER NOT NULL DEFAULT 0,
    indexTime BIGINT NOT NULL DEFAULT 0,
    pushedItemCount BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (archFileId, quadrelId)
);

-- The archive files whose FLA indexing is unfinished: where it stopped
-- (status the last reported state; flags 1 when it is to be restarted).
CREATE TABLE IF NOT EXISTS archFLAIndexingRestart (
    archGroupId INTEGER NOT NULL DEFAULT 0,
    cloudId INTEGER NOT NULL DEFAULT 0,
    archFileId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL DEFAULT 2,
    physicalOffset BIGINT NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    flags INTEGER NOT NULL DEFAULT 0,
    ciEngineClientId INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (archFileId, quadrelId)
);
