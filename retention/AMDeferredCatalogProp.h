#pragma once
// The deferred-catalog property of one storage policy: whether the policy's
// snapshot jobs are picked for a later catalog, and the unpicking of jobs
// that wait for it.
#include <vector>

#include "Db/Tbl/ArchDeferredCatalogProp.h"
#include "platform/log/EvEvent.h"

class DBtran;
struct ArchiveJobId_t;

class AMDeferredCatalogProp {
public:
    explicit AMDeferredCatalogProp(DBtran* tran);
    AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran);

    // Reads the property of the policy (archGroupId above 0, else the one of
    // construction): 0 when found or missing, 2 for a bad id or a database
    // error. Not built yet: 2 (docs/unbuilt.md).
    int lookupProp(int archGroupId);
    // The property as looked up: status when it is not 0 (out untouched),
    // else 0 with the record copied into out.
    int getProp(ArchDeferredCatalogProp_t& out) const;
    // Takes the jobs of the policy out of deferred catalog, with the two
    // values handed to the catalogue as given, on tran: 0 or the failure. Not
    // built yet: 2 (docs/unbuilt.md).
    int unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickCode, int unpickOption, DBtran* tran);

private:
    ArchDeferredCatalogProp_t prop;
    DBtran* tran;
    EvEvent log;
    int status = -1;  // -1 not looked up, 0 present
};
