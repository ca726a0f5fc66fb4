-- Tables that catalogue foreign keys name but that no catalogue family reaches:
-- only the key columns that the references use.

CREATE TABLE IF NOT EXISTS simOperatingSystem (
    id INTEGER PRIMARY KEY,
    osFamily INTEGER NOT NULL DEFAULT 0  -- 1 Windows, 2 Unix (the client platform's reader)
);

CREATE TABLE IF NOT EXISTS simAllNimbraRel (
    id INTEGER PRIMARY KEY,
    "release" VARCHAR(255) NOT NULL DEFAULT ''  -- the release's name (the upgrade history)
);

CREATE TABLE IF NOT EXISTS JMJobStats (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    PRIMARY KEY (jobId, quadrelId)
);

CREATE TABLE IF NOT EXISTS MMCopyManagerCtrl (
    CopyManagerCtrlId INTEGER PRIMARY KEY
);

CREATE TABLE IF NOT EXISTS simPackage (
    id INTEGER PRIMARY KEY
);
