#pragma once
// Internal to the layer: brings one catalogue file up to the schema this build
// declares. The file records the schema version and the fingerprint of the DDL
// that made it (table zkSchemaVersion). A file of this very schema is used as
// it is; one of an older version or another DDL gets the tables and indexes it
// lacks, after its existing tables were found to match the DDL column for
// column; one of a newer version, or whose tables differ, is refused with
// DB_NO_CATALOG and a text naming the difference.
#include <sqlite3.h>

#include <string>

namespace zk::db {

int ensureSchema(sqlite3* db, const std::string& ddl, int version, std::string& error);

}  // namespace zk::db
