-- Tables of the media manager, the job manager and network storage that the
-- common look-ups and their procedure bodies read. Only the columns those use;
-- their owners keep the rest.

-- Reservations the media manager holds for jobs, and the resources reserved.
CREATE TABLE IF NOT EXISTS MMResourceToJob (
    ReservationId INTEGER PRIMARY KEY,
    JobId_l INTEGER NOT NULL,
    InUse INTEGER NOT NULL DEFAULT 0,
    RCID INTEGER NOT NULL DEFAULT 0,
    ClientTokenId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS MMResourceToJob_JobId ON MMResourceToJob (JobId_l);
CREATE INDEX IF NOT EXISTS MMResourceToJob_RCID ON MMResourceToJob (RCID);

CREATE TABLE IF NOT EXISTS MMResource (
    ReservationId INTEGER PRIMARY KEY,
    CopyId INTEGER NOT NULL DEFAULT 0,
    StreamId INTEGER NOT NULL DEFAULT 0,
    VolumeId INTEGER NOT NULL DEFAULT 0,
    MediaId INTEGER NOT NULL DEFAULT 0,
    DriveId INTEGER NOT NULL DEFAULT 0,
    ClientId INTEGER NOT NULL DEFAULT 0,
    DrivePoolId INTEGER NOT NULL DEFAULT 0,
    MasterPoolId INTEGER NOT NULL DEFAULT 0,
    MediaGroupId INTEGER NOT NULL DEFAULT 0
);

-- Schedule tasks of the job manager. A task of type 2 on a storage policy is
-- the policy's backup copy (snap-to-tape) schedule; disabled 0 means enabled.
CREATE TABLE IF NOT EXISTS TM_Task (
    taskId INTEGER PRIMARY KEY,
    taskType INTEGER NOT NULL DEFAULT 0,
    archGroupId INTEGER NOT NULL DEFAULT 0,
    disabled INTEGER NOT NULL DEFAULT 0,
    planId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS TM_Task_archGroupId ON TM_Task (archGroupId);

-- Storage relations of network storage: a relation lives on a control host and
-- has nodes; a copy is mapped to one node.
CREATE TABLE IF NOT EXISTS SMRelation (
    SMRelationId INTEGER PRIMARY KEY,
    ControlHostId INTEGER NOT NULL DEFAULT 0,
    ExtRelationId VARCHAR(2049) NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS SMCopyToRelationMap (
    ArchGroupCopyId INTEGER PRIMARY KEY,
    SMRelationNodeId INTEGER NOT NULL
);

-- Data sets of network storage; the subclients' data sets
-- (SMDataSetToSubClientMap) refer to them.
CREATE TABLE IF NOT EXISTS SMDataSet (
    DataSetId INTEGER PRIMARY KEY
);
