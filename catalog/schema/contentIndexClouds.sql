-- The content-indexing clouds: one row per cloud with its name and type;
-- type 1 is a Solr cloud, the only kind whose aged entries are pruned by
-- archive file.
CREATE TABLE IF NOT EXISTS archContentIndexCloud (
    cloudId INTEGER PRIMARY KEY,
    name VARCHAR(255) NOT NULL DEFAULT '',
    cloudType INTEGER NOT NULL DEFAULT 0
);
