#pragma once
// Where the catalogue lives and how a fresh one is made. The catalogue is one
// SQLite file; the history database is a second file, attached as "history"
// for the families that live there. Paths come from the settings ("Database"/
// "CATALOG_PATH" and "HISTORY_PATH"), by default catalog.db and history.db in
// $HOME/.local/share/archmgr (/var/lib/archmgr without a home folder).
// A missing catalogue is created from the schema the product registers; one
// of an earlier schema gets the tables and indexes it lacks; one of a later
// schema, or whose tables differ from the schema, is refused.
#include <string>

namespace zk::db {

struct CatalogPaths {
    std::string main;
    std::string history;
};

CatalogPaths catalogPaths();

// The product's DDL (statements separated by ";", each creating only what is not
// there yet) for the two files, and its schema version.
void setSchema(std::string mainDDL, std::string historyDDL, int version);

// DDL of tables that only the platform's stand-ins use, added to the catalogue
// file's schema (its statements, too, create only what is not there yet).
void addPlatformTables(const std::string& ddl);

struct PlatformTables {
    explicit PlatformTables(const char* ddl) { addPlatformTables(ddl); }
};

// Replaces the files at paths by a fresh catalogue: 0 or an error code (text in *error).
int createCatalog(const CatalogPaths& paths, std::string* error = nullptr);

// Closes the pooled connections that no wrapper or transaction holds.
void closeIdleConnections();

// Busy time-out of statements that set none (setQueryTimeout), in seconds; default 30.
void setDefaultQueryTimeout(int seconds);
int defaultQueryTimeout();

}  // namespace zk::db
