/*
 * Reads both id lists of a drive pool from one table. The two getters share readList and differ
 * only in the column they pass. Each call runs a new query and gives the caller its own array.
 */
#include "platform/mm/ZKMMdrivePoolInfo.h"

#include <string>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBValue.h"

namespace {

// One row per media type or recording format of a pool (0 where a row holds only the other).
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS MMDrivePoolMedia (
    Id INTEGER PRIMARY KEY AUTOINCREMENT,
    DrivePoolId INTEGER NOT NULL,
    MediaTypeId INTEGER NOT NULL DEFAULT 0,
    RecordingFormatId INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS MMDrivePoolMedia_DrivePoolId ON MMDrivePoolMedia (DrivePoolId);
)");

// Nulls the caller's pointer, so a second release through the same variable deletes null, which
// does nothing.
void release(int*& list) {
    delete[] list;
    list = nullptr;
}

}  // namespace

ZKMMdrivePoolInfo::ZKMMdrivePoolInfo(int drivePoolId, int /*mode*/) : m_drivePoolId(drivePoolId) {}

int* ZKMMdrivePoolInfo::getDesiredMediaType(int& count) { return readList("MediaTypeId", count); }
int* ZKMMdrivePoolInfo::getRecordingFormats(int& count) { return readList("RecordingFormatId", count); }
void ZKMMdrivePoolInfo::releaseDesiredMediaTypeList(int*& list) { release(list); }
void ZKMMdrivePoolInfo::releaseRecordingFormatList(int*& list) { release(list); }

int* ZKMMdrivePoolInfo::readList(const char* column, int& count) {
    count = 0;
    // A placeholder can bind a value but not a column name, hence the concatenation; column must
    // stay a fixed literal from the getters.
    const std::string sql = std::string("SELECT ") + column + " FROM MMDrivePoolMedia WHERE DrivePoolId = ? AND " +
                            column + " <> 0 ORDER BY Id";
    std::vector<zk::db::DBRowValues> rows;
    if (zk::db::queryRows(nullptr, sql, {m_drivePoolId}, rows) != 0 || rows.empty()) return nullptr;
    int* list = new int[rows.size()];
    // count is also the write index, so it ends equal to the number of rows.
    for (const auto& row : rows) list[count++] = static_cast<int>(zk::db::asInt64(row[0]));
    return list;
}
