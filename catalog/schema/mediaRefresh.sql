-- What the media manager knows of a medium's fitness, as media refresh checks
-- it before copying the medium's data: bad, full (written to the end or
-- closed for writing) and exported out of its library. A medium without a
-- row is taken as sound, not full and in its library.
CREATE TABLE IF NOT EXISTS MMMediaCondition (
    MediaId INTEGER PRIMARY KEY,
    IsBad INTEGER NOT NULL DEFAULT 0,
    IsFull INTEGER NOT NULL DEFAULT 0,
    IsExported INTEGER NOT NULL DEFAULT 0
);

-- The media a copy writes to now (its active media). Media refresh lends a
-- copy's active media to its transitive copy for an attempt and gives them back.
CREATE TABLE IF NOT EXISTS archCopyActiveMedia (
    MediaId INTEGER PRIMARY KEY,
    CopyId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS archCopyActiveMedia_CopyId ON archCopyActiveMedia (CopyId);

-- The volumes of a copy that media refresh has taken up: qualified for
-- refreshing (Status 1), their archive-file copies added to the transitive
-- copy (2), refreshed (3; qualified again once reused for data of the copy
-- that are due in turn).
CREATE TABLE IF NOT EXISTS archMediaRefreshVolume (
    VolumeId INTEGER PRIMARY KEY,
    CopyId INTEGER NOT NULL DEFAULT 0,
    Status INTEGER NOT NULL DEFAULT 0,
    StatusTime INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS archMediaRefreshVolume_CopyId_Status ON archMediaRefreshVolume (CopyId, Status);
