-- What a chunk close records beside its pieces: the silo volumes that hold data
-- of an archive file, with the newest silo chunk written there, and an archive
-- file's object counts in each dedup sub-store. Only the close's procedures
-- write them.
CREATE TABLE IF NOT EXISTS archFileSiloVolume (
    archFileId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    siloVolumeId INTEGER NOT NULL,
    lastSiloChunkId BIGINT NOT NULL DEFAULT 0,
    flags INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (archFileId, quadrelId, siloVolumeId)
);
CREATE INDEX IF NOT EXISTS archFileSiloVolume_siloVolumeId ON archFileSiloVolume (siloVolumeId);
CREATE TABLE IF NOT EXISTS archFileSubStoreInfo (
    archFileId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    SIDBStoreId INTEGER NOT NULL DEFAULT 0,
    SIDBSubStoreId INTEGER NOT NULL,
    primaryObjects BIGINT NOT NULL DEFAULT 0,
    secondaryObjects BIGINT NOT NULL DEFAULT 0,
    flags INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (archFileId, quadrelId, SIDBSubStoreId)
);
