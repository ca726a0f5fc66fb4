-- The snapshots of cloud databases that backups made: one row per snapshot
-- copy, with the archive file, deployment and copy it belongs to, the
-- subclient and client, and the serialised RDS attribute record.
CREATE TABLE IF NOT EXISTS archCloudSnap (
    archFileId INTEGER NOT NULL DEFAULT 0,
    quadrelId INTEGER NOT NULL DEFAULT 0,
    copyId INTEGER NOT NULL DEFAULT 0,
    appId INTEGER NOT NULL DEFAULT 0,
    clientId INTEGER NOT NULL DEFAULT 0,
    snapShotName VARCHAR(4096) NOT NULL DEFAULT '',
    dbName VARCHAR(2048) NOT NULL DEFAULT '',
    dbType VARCHAR(4096) NOT NULL DEFAULT '',
    regionName VARCHAR(2048) NOT NULL DEFAULT '',
    regionCode VARCHAR(2048) NOT NULL DEFAULT '',
    regionId INTEGER NOT NULL DEFAULT 0,
    createTime INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0,
    rdsAttributes TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (archFileId, quadrelId, copyId)
);
CREATE INDEX IF NOT EXISTS archCloudSnap_appId_createTime ON archCloudSnap (appId, createTime);
