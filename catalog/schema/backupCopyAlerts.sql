-- The alert raised when the backup copy of a policy's snapshots falls behind:
-- one row per policy that has it configured. The alert manager reads it; the
-- library only writes it when a policy gets its first snapshot copy.
CREATE TABLE IF NOT EXISTS archBackupCopyFallenBehindAlert (
    archGroupId INTEGER NOT NULL PRIMARY KEY,
    enabled INTEGER NOT NULL DEFAULT 0,
    thresholdDays INTEGER NOT NULL DEFAULT 0,
    thresholdHours INTEGER NOT NULL DEFAULT 0
);
