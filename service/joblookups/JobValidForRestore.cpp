// Whether a job still has data that a restore can read, as the in-process
// entry point on the service object.
#include "catalog/access/JobRestoreValidity.h"
#include "frame/ArchiveManagerHX.h"

int ArchiveManagerHX::isJobValidForRestore(int jobId, int quadrelId, int copyId, bool& valid, bool includeDisabled) {
    return amhx::isJobValidForRestore(jobId, quadrelId, copyId, valid, includeDisabled);
}
