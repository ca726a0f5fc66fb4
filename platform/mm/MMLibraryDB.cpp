/*
 * Reads one library, found either by its own id or through a drive pool. Both public readers only
 * choose the SQL and pass it to readLibrary, which handles errors and fills the record for both.
 */
#include "platform/mm/MMLibraryDB.h"

#include <cstdio>
#include <cstdlib>

#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"

namespace {
constexpr const char* kLibrarySql = "SELECT LibraryId, AliasName, LibraryTypeId, UsageKind FROM MMLibrary WHERE LibraryId = ?";
// Must select the same four columns in the same order as kLibrarySql, since readLibrary takes them
// by position.
constexpr const char* kLibraryOfDrivePoolSql =
    "SELECT L.LibraryId, L.AliasName, L.LibraryTypeId, L.UsageKind FROM MMDrivePool D"
    " JOIN MMMasterPool MP ON MP.MasterPoolId = D.MasterPoolId JOIN MMLibrary L ON L.LibraryId = MP.LibraryId"
    " WHERE D.DrivePoolId = ?";
}  // namespace

// These texts are released with free, so whoever fills them must use malloc or its kin, not new[].
MMLibrary_t::~MMLibrary_t() {
    std::free(ownedText46);
    std::free(ownedText61);
}

int MMLibraryDB::getInfo(int libraryId, MMLibrary_t& library, DBtran* tran) {
    return readLibrary(kLibrarySql, libraryId, library, tran);
}

int MMLibraryDB::getInfoByDrvPoolId(int drivePoolId, MMLibrary_t& library, DBtran* tran) {
    return readLibrary(kLibraryOfDrivePoolSql, drivePoolId, library, tran);
}

// The id is whatever the SQL binds, so the number in the error text and debug line may be a drive
// pool's.
int MMLibraryDB::readLibrary(const char* sql, int id, MMLibrary_t& library, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran, sql, {id}, row, &error);
    if (rc != 0) {
        // The last argument is 0 when no row was found and the database's code for a real failure.
        setError(rc, rc == 100 ? "no library for " + std::to_string(id) : error, rc == 100 ? 0 : rc);
        m_debug.Debug("MMLibraryDB::getInfo", "Library of [%d] not read: [%d]", id, rc);
        return -1;
    }
    library.libraryId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    std::snprintf(library.aliasName, sizeof library.aliasName, "%s", zk::db::asText(row[1]).c_str());
    library.libraryTypeId = static_cast<int32_t>(zk::db::asInt64(row[2]));
    library.usageKind = static_cast<int32_t>(zk::db::asInt64(row[3]));
    return 0;
}
