-- The shared key store: one data key per deployment and copy together with
-- either a client (every archive file of the client on that copy shares it)
-- or an archive file (its own key on that copy); the other id is 0. Archive
-- file copies and dedup-store key rows name an entry by encKeyId instead of
-- keeping the key text. Only the procedures of the store read and write it.
-- encKey is the key text in its stored form; encRSA the RSA keys that wrap it.
-- One identity has one entry, so two saves that race cannot give one client
-- and copy two keys.
CREATE TABLE IF NOT EXISTS ArchEncKeys (
    encKeyId INTEGER PRIMARY KEY AUTOINCREMENT,
    quadrelId INTEGER NOT NULL DEFAULT 0,
    archCopyId INTEGER NOT NULL DEFAULT 0,
    clientId INTEGER NOT NULL DEFAULT 0,
    archFileId INTEGER NOT NULL DEFAULT 0,
    encRSA INTEGER NOT NULL DEFAULT 0,
    encKeyType INTEGER NOT NULL DEFAULT 0,
    encKey VARCHAR(1024) NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ArchEncKeys_identity ON ArchEncKeys (quadrelId, archCopyId, clientId, archFileId);
