-- Tables that only the storage-policy look-ups' batches read. Only the columns
-- those batches use; their owners keep the rest.

-- Agent (application) types by number.
CREATE TABLE IF NOT EXISTS APP_uAGType (
    type INTEGER PRIMARY KEY,
    name VARCHAR(255) NOT NULL DEFAULT ''
);
