-- The values that the local deployment keeps under a master key, one row per
-- value: 'ReservedData' (the reserved data) and 'ZkPwdV5EncKey' (the
-- password-encryption key). Only the procedures of the two values read and
-- write it; MasterKeyInFile is 1 while a key file holds the built-in master key
-- and MasterKeyId is then that file's path.
CREATE TABLE IF NOT EXISTS ArchDeploymentEncProperties (
    Name VARCHAR(64) PRIMARY KEY,
    EncData TEXT NOT NULL DEFAULT '',
    MasterKeyId VARCHAR(2048) NOT NULL DEFAULT '',
    KeyProviderId INTEGER NOT NULL DEFAULT 0,
    EncType INTEGER NOT NULL DEFAULT 0,
    MasterKeyInFile INTEGER NOT NULL DEFAULT 0,
    Modified BIGINT NOT NULL DEFAULT 0
);
