-- What the upgrade history of the central server is read from beside the
-- clients' platforms (APP_Platform) and the releases (simAllNimbraRel): the
-- licence usage records of installs. Only the columns that the history reads.

-- One licence usage event of a client; installs carry optype 'Install'.
CREATE TABLE IF NOT EXISTS LicUsageHistory (
    CId INTEGER NOT NULL DEFAULT 0,
    ReleaseId INTEGER NOT NULL DEFAULT 0,
    appType INTEGER NOT NULL DEFAULT 0,
    optype VARCHAR(64) NOT NULL DEFAULT '',
    Build VARCHAR(1024),
    createTimeUTC TIMESTAMP
);
