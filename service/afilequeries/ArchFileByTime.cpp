// The archive-file searches by time belong to the archive-file queries, which
// are not built yet: every call fails with status 2 and says so.
#include "frame/ArchiveManagerHX.h"

int ArchiveManagerHX::getArchFileByTime(GetAfileByTimeArgsHX_t*, GetAfileByTimeRetHX_t*) {
    log().Error("AMHX::getArchFileByTime",
                "getArchFileByTime is not built yet: no archive file can be searched by time");
    return 2;
}

int ArchiveManagerHX::getArchFileByTimeDiagnose(GetAfileByTimeArgsHX_t*, int& status, EvMessageContainer*) {
    status = 0;
    log().Error("AMHX::getArchFileByTimeDiagnose", "getArchFileByTimeDiagnose is not built yet: no diagnosis");
    return 2;
}
