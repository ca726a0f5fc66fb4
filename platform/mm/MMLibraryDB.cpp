#include "platform/mm/MMLibraryDB.h"

#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"

namespace {
constexpr const char* kLibrarySql = "SELECT LibraryId, AliasName, LibraryTypeId FROM MMLibrary WHERE LibraryId = ?";
}  // namespace

int MMLibraryDB::getInfo(int libraryId, MMLibrary_t& library, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran, kLibrarySql, {libraryId}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no library " + std::to_string(libraryId) : error, rc == 100 ? 0 : rc);
        m_debug.Debug("MMLibraryDB::getInfo", "Library [%d] not read: [%d]", libraryId, rc);
        return -1;
    }
    library.libraryId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    library.aliasName = zk::db::asText(row[1]);
    library.libraryTypeId = static_cast<int32_t>(zk::db::asInt64(row[2]));
    return 0;
}
