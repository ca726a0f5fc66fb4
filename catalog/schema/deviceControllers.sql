-- The media agents that reach each storage device (a device controller), with
-- the folder through which each reaches it, its login and its number of
-- writers. Only the columns that the storage-pool sharing reads; the media
-- manager owns the rest. The login is kept as the media agent set it (a
-- password enciphered); the server hands it on and never reads it.
CREATE TABLE IF NOT EXISTS MMDeviceController (
    DeviceId INTEGER NOT NULL,
    ClientId INTEGER NOT NULL,
    Folder VARCHAR(1024) NOT NULL DEFAULT '',
    UserName VARCHAR(1024) NOT NULL DEFAULT '',
    Password VARCHAR(2048) NOT NULL DEFAULT '',
    NumWriters INTEGER NOT NULL DEFAULT 0,
    CredentialId INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (DeviceId, ClientId)
);
