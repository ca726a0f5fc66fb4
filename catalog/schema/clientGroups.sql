-- The client groups that the interface-pair listings read; only the columns they use.

-- The clients of each client group, as the interface-pair listings read them.
CREATE TABLE IF NOT EXISTS APP_ClientGroupAssoc (
    clientGroupId INTEGER NOT NULL,
    clientId INTEGER NOT NULL,
    PRIMARY KEY (clientGroupId, clientId)
);

-- The client groups by id, with the name that the copy associations report.
CREATE TABLE IF NOT EXISTS APP_ClientGroup (
    id INTEGER PRIMARY KEY,
    name VARCHAR(255) NOT NULL DEFAULT ''
);
