-- What the job lists of a copy read besides the job tables. Only the columns
-- those batches use; their owners keep the rest.

-- One row per archive check of a job on a copy: when it ended and how.
CREATE TABLE IF NOT EXISTS archCheckHistory (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL DEFAULT 2,
    archCopyId INTEGER NOT NULL,
    archCheckEndTime INTEGER NOT NULL DEFAULT 0,
    archCheckStatus INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS archCheckHistory_jobId_quadrelId_archCopyId
    ON archCheckHistory (jobId, quadrelId, archCopyId, archCheckEndTime);

-- The mount path that a disk medium lies on, by name, as the console shows it.
CREATE VIEW IF NOT EXISTS MMS2getMountPathNameGUIView AS
    SELECT L.MediaId AS MediaId, P.MountPathId AS MountPathId, P.MountPathName AS MountPathName
    FROM MMMediaLocation L JOIN MMMountPath P ON P.MountPathId = L.MountPathId;
