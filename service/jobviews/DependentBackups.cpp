// The dependent jobs of a backup in its cycle: not built yet. Callers get the
// failure status and the log names what is missing.
#include "frame/ArchiveManagerHX.h"

int ArchiveManagerHX::getDependentBackups(GetFullCycleByJobArgs_t*, GetFullCycleByJobRet_t*) {
    log().Error("ArMgrHX::getDependentBackups", "getDependentBackups is not built yet");
    return 2;
}
