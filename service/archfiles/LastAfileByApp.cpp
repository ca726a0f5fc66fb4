// The newest archive file of a subclient belongs to the archive-file look-ups,
// which are not built yet: every call fails with status 2 and says so.
#include "frame/ArchiveManagerHX.h"

int ArchiveManagerHX::getLastAfileByApp(GetLastAfileByAppArgsHX_t*, GetLastAfileByAppRetHX_t*) {
    log().Error("AMHX::getLastAfileByApp", "getLastAfileByApp is not built yet: no archive file can be looked up");
    return 2;
}
