-- Credential records of the credential manager (service accounts of cloud
-- services and their containers): written by the procedures
-- AppAddCMCredentials, AppUpdateCMCredentials and AppDeleteCMCredentials, read
-- by the platform's CredentialMgrHelper. The password, and the secrets inside
-- the additional information, are kept enciphered.
CREATE TABLE IF NOT EXISTS APP_CredentialRecord (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name VARCHAR(255) NOT NULL UNIQUE,
    userName VARCHAR(255) NOT NULL DEFAULT '',
    password TEXT NOT NULL DEFAULT '',
    recordType INTEGER NOT NULL DEFAULT 0,
    additionalInfo TEXT NOT NULL DEFAULT '',
    ownerUserId INTEGER NOT NULL DEFAULT 0,
    flags INTEGER NOT NULL DEFAULT 0,
    created BIGINT NOT NULL DEFAULT 0,
    modified BIGINT NOT NULL DEFAULT 0
);
