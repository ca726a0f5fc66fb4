#pragma once
// A fresh catalogue for one size of a benchmark: its files in the folder,
// named in the settings, and a hand-written connection to it set up as the
// library sets up its own (WAL, synchronous NORMAL, temporary tables in memory).
#include <sqlite3.h>

#include <string>

#include "platform/db/DBCatalog.h"
#include "platform/settings/Settings.h"

namespace bench {

// The connection, or null with the reason in error.
inline sqlite3* openFreshCatalogue(const std::string& folder, const std::string& tag, zk::db::CatalogPaths& paths,
                                   std::string& error) {
    paths = {folder + "/catalog-" + tag + ".db", folder + "/history-" + tag + ".db"};
    zk::settings::set("Database", "CATALOG_PATH", paths.main);
    zk::settings::set("Database", "HISTORY_PATH", paths.history);
    if (zk::db::createCatalog(paths, &error)) return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(paths.main.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = "cannot open " + paths.main;
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 30000);
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY", nullptr,
                     nullptr, &message) != SQLITE_OK) {
        error = message ? message : "cannot set the connection up";
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace bench
