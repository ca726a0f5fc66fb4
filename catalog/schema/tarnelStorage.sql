-- The cloud storage service's containers provisioned for storage devices: one
-- row per device, with its library, the storage type, region, storage class
-- and replication it was provisioned with, the container, its storage account
-- and application, the credential record that holds the container's secret,
-- and the space the service last reported as used. MMAddTarnelStorage writes
-- the offer part, whoever records the container fills the rest, the usage
-- update writes usedSpace; MMGetTarnelStorage reads rows by device or library.
CREATE TABLE IF NOT EXISTS MMTarnelStorage (
    deviceId INTEGER PRIMARY KEY,
    libraryId INTEGER NOT NULL DEFAULT 0,
    licenseType INTEGER NOT NULL DEFAULT 0,
    regionName VARCHAR(64) NOT NULL DEFAULT '',
    regionDisplayName VARCHAR(256) NOT NULL DEFAULT '',
    storageClass INTEGER NOT NULL DEFAULT 0,
    replication INTEGER NOT NULL DEFAULT 0,
    credentialId INTEGER NOT NULL DEFAULT 0,
    container VARCHAR(64) NOT NULL DEFAULT '',
    storageAccount VARCHAR(64) NOT NULL DEFAULT '',
    applicationId VARCHAR(64) NOT NULL DEFAULT '',
    usedSpace BIGINT NOT NULL DEFAULT 0,
    modified BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS MMTarnelStorage_libraryId ON MMTarnelStorage (libraryId);
