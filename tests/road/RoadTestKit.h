#pragma once
// A fresh folder for a road's catalogue, and reads of what the road left in it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBFaults.h"
#include "platform/settings/Settings.h"

namespace roadtest {

class RoadFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char folderTemplate[] = "/tmp/archmgr-road-XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        folder = folderTemplate;
        catalogPath = folder + "/catalog.db";
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    }
    void TearDown() override {
        zk::db::faults::clearAll();
        zk::db::closeIdleConnections();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The first column of the first row of a query on the road's catalogue, or
    // on another file (-1 without a row).
    long long scalar(const std::string& sql, const std::string& file = "") const {
        sqlite3* db = nullptr;
        long long value = -1;
        if (sqlite3_open_v2((file.empty() ? catalogPath : file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_busy_timeout(db, 30000);
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return value;
    }

    std::string folder;
    std::string catalogPath;
};

}  // namespace roadtest
