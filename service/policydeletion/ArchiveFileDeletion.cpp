// Deletion of archive files through the catalogue's prune list: not built
// yet. Callers get the failure status and the log names what is missing.
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "service/policy/PolicyKeys.h"

int ArchiveManagerHX::deleteArchiveFiles(std::vector<ArchFileKey_t>&, long long, DBtran*) {
    log().Error("ArMgrHX::deleteArchiveFiles", "deleteArchiveFiles is not built yet");
    return 2;
}
