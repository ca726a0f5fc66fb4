/*
 * Lists the media groups behind a copy's streams as a new[] array that the caller hands back to
 * DeleteList.
 */
#include "platform/mm/MMMediaGroupDB.h"

#include <string>
#include <vector>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {
// Grouping lists a shared group once, placed by its lowest stream: streams 1, 2 and 3 on groups
// 20, 10 and 20 give 20, then 10.
constexpr const char* kGroupsOfCopySql =
    "SELECT S.mediaGroupId, COALESCE(G.DrivePoolId, 0) FROM archStream S"
    " LEFT JOIN MMMediaGroup G ON G.MediaGroupId = S.mediaGroupId"
    " WHERE S.archGroupCopyId = ? AND S.mediaGroupId <> 0 GROUP BY S.mediaGroupId ORDER BY MIN(S.stream)";
}  // namespace

int MMMediaGroupDB::getListByCopyId(int copyId, MMMediaGroup_t*& list, int& count, DBtran* tran) {
    clearError();
    // The incoming pointer is overwritten, not freed, so an earlier list must go through
    // DeleteList first.
    list = nullptr;
    count = 0;
    std::vector<zk::db::DBRowValues> rows;
    std::string error;
    const int rc = zk::db::queryRows(tran, kGroupsOfCopySql, {zk::db::DBValue(static_cast<long long>(copyId))}, rows,
                                     &error);
    if (rc != zk::db::DB_OK) {
        setError(rc, error, rc);
        return rc;
    }
    if (rows.empty()) return 0;
    list = new MMMediaGroup_t[rows.size()];
    // count doubles as the write index and ends equal to the number of rows.
    for (const zk::db::DBRowValues& row : rows) {
        list[count].mediaGroupId = static_cast<int32_t>(zk::db::asInt64(row[0]));
        list[count].drivePoolId = static_cast<int32_t>(zk::db::asInt64(row[1]));
        ++count;
    }
    return 0;
}

void MMMediaGroupDB::DeleteList(MMMediaGroup_t*& list, const char*, int) {
    delete[] list;
    list = nullptr;
}
