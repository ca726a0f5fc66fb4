-- The state the media manager keeps of a mount path: a status word and a
-- second word for reserved space; a mount path is usable when both are 0. A
-- mount path without a row here is usable.
CREATE TABLE IF NOT EXISTS MMMountPathState (
    MountPathId INTEGER PRIMARY KEY,
    Status INTEGER NOT NULL DEFAULT 0,
    ReserveParam INTEGER NOT NULL DEFAULT 0
);
