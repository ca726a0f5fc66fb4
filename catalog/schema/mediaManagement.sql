-- Media-management tables of the media manager that the catalogue reads.
-- Only the columns that the catalogue's own SQL uses; the media manager owns the rest.

CREATE TABLE IF NOT EXISTS MMMediaGroup (
    MediaGroupId INTEGER PRIMARY KEY,
    DrivePoolId INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS MMMedia (
    MediaId INTEGER PRIMARY KEY,
    BarCode VARCHAR(256) NOT NULL DEFAULT '',
    MediaTypeId INTEGER NOT NULL DEFAULT 0,
    MediaLocation INTEGER NOT NULL DEFAULT 0
);

-- A volume lies on one medium and is written through one media group. A volume
-- of a dedup copy belongs to one dedup store; its silo state is 2 once a silo
-- copy holds its data (0 and 1: not archived yet).
CREATE TABLE IF NOT EXISTS MMVolume (
    VolumeId INTEGER PRIMARY KEY,
    VolumeName VARCHAR(256) NOT NULL DEFAULT '',
    MediaId INTEGER NOT NULL DEFAULT 0,
    MediaGroupId INTEGER NOT NULL DEFAULT 0,
    SIDBStoreId INTEGER NOT NULL DEFAULT 0,
    SiloStatus INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS MMVolume_MediaId ON MMVolume (MediaId);
CREATE INDEX IF NOT EXISTS MMVolume_SIDBStoreId_SiloStatus ON MMVolume (SIDBStoreId, SiloStatus);
