-- The maintenance status that the media manager keeps of a dedup substore: a
-- job marks the substores of its store (9: validate and prune at the next
-- resynchronisation of the database). A substore without a row has none.
CREATE TABLE IF NOT EXISTS IdxSIDBMaintenanceStatus (
    SIDBStoreId INTEGER NOT NULL,
    SubStoreId INTEGER NOT NULL,
    Status INTEGER NOT NULL DEFAULT 0,
    ModifiedTime BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (SIDBStoreId, SubStoreId)
);
