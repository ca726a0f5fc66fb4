// Libraries that take no part in the server's disaster-recovery work.
#include "Db/Tbl/MMDrivePool.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMLibraryDB.h"
#include "service/mediaagents/ZKMMDBDrivePool.h"
#include "service/policycreation/StoragePolicyExports.h"

namespace {
constexpr int kMagneticDisk = 10001;
constexpr int kNdmpDrivePool = 3;
constexpr int kLibraryOutOfER = 4;
}  // namespace

// One test depends on the medium, the other on the library's own usage kind, and either is enough
// to exclude it.
bool ExcludeFromER(int mediaType, int drivePoolId, int libraryId, int flags, DBtran* tran) {
    MMDebug mmLog;
    bool excluded = false;
    if (mediaType == kMagneticDisk) {
        excluded = (flags & kSpExcludeDiskLibraryFromER) != 0;
    } else {
        MMDrivePool_t pool;
        // A pool that cannot be read counts as not excluded. The order of the && also keeps
        // DrivePoolType from being looked at after a failed read.
        excluded = ZKMMDBDrivePool(mmLog).getInfo(drivePoolId, pool, tran) == 0 && pool.DrivePoolType == kNdmpDrivePool;
    }
    MMLibrary_t library;
    const bool markedOut = MMLibraryDB(mmLog).getInfo(libraryId, library, nullptr) == 0 &&
                           library.usageKind == kLibraryOutOfER;
    return excluded || markedOut;
}
