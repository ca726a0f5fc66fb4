-- Tables of the media manager, the index caches and the client properties that
-- the media-agent, data-path and policy look-ups read. Only the columns those
-- look-ups use; their owners keep the rest.

-- A media agent as the media manager knows it. A media agent with a non-zero
-- OfflineReason is offline; MMHostEnabled 0 means it is switched off.
CREATE TABLE IF NOT EXISTS MMHost (
    ClientId INTEGER PRIMARY KEY,
    MMHostType INTEGER NOT NULL DEFAULT 0,
    MMHostSoftState INTEGER NOT NULL DEFAULT 0,
    MMHostEnabled INTEGER NOT NULL DEFAULT 1,
    OfflineReason INTEGER NOT NULL DEFAULT 0,
    Attribute INTEGER NOT NULL DEFAULT 0,
    ScanIntervalInSec INTEGER NOT NULL DEFAULT 0,
    MaxReservations INTEGER NOT NULL DEFAULT 0,
    RolesBitMask INTEGER NOT NULL DEFAULT 0
);

-- Client properties by name; names compare without regard to case.
CREATE TABLE IF NOT EXISTS APP_ClientProp (
    id INTEGER PRIMARY KEY,
    componentNameId INTEGER NOT NULL,
    attrName VARCHAR(256) COLLATE NOCASE NOT NULL,
    attrVal VARCHAR(1024),
    modified INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS APP_ClientProp_component ON APP_ClientProp (componentNameId);

CREATE TABLE IF NOT EXISTS APP_Platform (
    clientId INTEGER NOT NULL,
    platformType INTEGER NOT NULL,
    install_dir VARCHAR(256) NOT NULL DEFAULT '',
    PRIMARY KEY (clientId, platformType)
);

-- Index caches (type 1: the index cache of media agents) and the access paths
-- through which a client reaches one.
CREATE TABLE IF NOT EXISTS IdxCache (
    IdxCacheId INTEGER PRIMARY KEY,
    IdxCacheType INTEGER NOT NULL DEFAULT 0,
    IdxCacheName VARCHAR(1021) NOT NULL DEFAULT '',
    CatalogServerClientId INTEGER
);

-- The login of an access path is kept as the media agent set it (a password
-- enciphered); the server hands it on and never reads it.
CREATE TABLE IF NOT EXISTS IdxAccessPath (
    IdxAccessPathId INTEGER PRIMARY KEY,
    ClientId INTEGER NOT NULL,
    IdxCacheId INTEGER NOT NULL,
    flags INTEGER NOT NULL DEFAULT 0,
    Path VARCHAR(1024) NOT NULL DEFAULT '',
    Username VARCHAR(1024) NOT NULL DEFAULT '',
    Password VARCHAR(2048) NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS IdxAccessPath_ClientId ON IdxAccessPath (ClientId);

CREATE TABLE IF NOT EXISTS MMLibraryController (
    LibraryId INTEGER NOT NULL,
    ClientId INTEGER NOT NULL,
    PRIMARY KEY (LibraryId, ClientId)
);

CREATE TABLE IF NOT EXISTS MMDriveController (
    DriveId INTEGER NOT NULL,
    ClientId INTEGER NOT NULL,
    PRIMARY KEY (DriveId, ClientId)
);

-- A library of UsageKind 4 takes no part in the disaster-recovery work.
CREATE TABLE IF NOT EXISTS MMLibrary (
    LibraryId INTEGER PRIMARY KEY,
    AliasName VARCHAR(1021) NOT NULL DEFAULT '',
    LibraryTypeId INTEGER NOT NULL DEFAULT 0,
    UsageKind INTEGER NOT NULL DEFAULT 0
);

-- The storage of one library; its drive pools are what media agents reach.
CREATE TABLE IF NOT EXISTS MMMasterPool (
    MasterPoolId INTEGER PRIMARY KEY,
    MasterPoolName VARCHAR(1021) NOT NULL DEFAULT '',
    LibraryId INTEGER NOT NULL DEFAULT 0
);

-- Mount path type 7 is cloud storage; IsArchiveStorageClass marks cloud storage
-- whose data must be recalled before it can be read. The login that reaches a
-- mount path is kept as the media agent set it (a password enciphered).
CREATE TABLE IF NOT EXISTS MMMountPath (
    MountPathId INTEGER PRIMARY KEY,
    MasterPoolId INTEGER NOT NULL DEFAULT 0,
    MountPathTypeId INTEGER NOT NULL DEFAULT 0,
    IsArchiveStorageClass INTEGER NOT NULL DEFAULT 0,
    MountPathName VARCHAR(4096) NOT NULL DEFAULT '',
    UserName VARCHAR(1024) NOT NULL DEFAULT '',
    Password VARCHAR(2048) NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS MMMountPath_MasterPoolId ON MMMountPath (MasterPoolId);

CREATE TABLE IF NOT EXISTS MMSpareGroup (
    SpareGroupId INTEGER PRIMARY KEY,
    SpareGroupName VARCHAR(1021) NOT NULL DEFAULT '',
    DesiredMediaTypeId INTEGER NOT NULL DEFAULT 0,
    RecordingFormatId INTEGER NOT NULL DEFAULT 0
);

-- Which storage policy (and copy) a client group's storage-policy group maps to.
CREATE TABLE IF NOT EXISTS archGroupClientGroupAssoc (
    clientGroupId INTEGER NOT NULL,
    storagePolicyGroupId INTEGER NOT NULL,
    archGroupId INTEGER NOT NULL,
    archGroupCopyId INTEGER NOT NULL DEFAULT 0,
    enabled INTEGER NOT NULL DEFAULT 1,
    attributes INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (clientGroupId, storagePolicyGroupId)
);
