-- Tables of the client platform and the job manager that their readers and
-- writers (platform/clients, platform/jobs) reach, and the client groups that
-- the interface-pair listings read; only the columns they use.

-- Subclient properties by name; names compare without regard to case.
CREATE TABLE APP_SubClientProp (
    id INTEGER PRIMARY KEY,
    componentNameId INTEGER NOT NULL,
    attrName VARCHAR(256) COLLATE NOCASE NOT NULL,
    attrVal VARCHAR(1024),
    modified INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX APP_SubClientProp_component ON APP_SubClientProp (componentNameId);

-- Options of a job, one row per option name.
CREATE TABLE JMJobOptions (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    optionType INTEGER NOT NULL,
    optionName VARCHAR(256) NOT NULL,
    numValue BIGINT NOT NULL DEFAULT 0,
    textValue TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (jobId, quadrelId, optionName)
);

-- The clients of each client group, as the interface-pair listings read them.
CREATE TABLE APP_ClientGroupAssoc (
    clientGroupId INTEGER NOT NULL,
    clientId INTEGER NOT NULL,
    PRIMARY KEY (clientGroupId, clientId)
);
