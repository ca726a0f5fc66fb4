-- What the media manager tells a data mover about the medium under a volume:
-- the library that holds it, the mount path it lies on (disk and cloud media)
-- and its kind (7: a folder of a mount path), the storage device behind a
-- mount path, and the drive that serves a medium.
CREATE TABLE IF NOT EXISTS MMMediaLocation (
    MediaId INTEGER PRIMARY KEY,
    LibraryId INTEGER NOT NULL DEFAULT 0,
    MountPathId INTEGER NOT NULL DEFAULT 0,
    MediaKind INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS MMMountPathToStorageDevice (
    MountPathId INTEGER PRIMARY KEY,
    DeviceAccessType INTEGER NOT NULL DEFAULT 0,
    DeviceId INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS MMDevice (
    DeviceId INTEGER PRIMARY KEY,
    DeviceName VARCHAR(512) NOT NULL DEFAULT '',
    DeviceValue INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS MMDrive (
    DriveId INTEGER PRIMARY KEY,
    DriveName VARCHAR(1024) NOT NULL DEFAULT '',
    MediaId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS MMDrive_MediaId ON MMDrive (MediaId);
