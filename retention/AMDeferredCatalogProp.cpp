#include "retention/AMDeferredCatalogProp.h"

#include "frame/records/InProcessArgs.h"

namespace {
constexpr int kNotBuilt = 2;
}  // namespace

AMDeferredCatalogProp::AMDeferredCatalogProp(DBtran* tran) : tran(tran) {}

AMDeferredCatalogProp::AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran) : tran(tran) {
    prop.archGroupId = static_cast<int>(archGroupId & 0xFFFFFFFFUL);
}

int AMDeferredCatalogProp::lookupProp(int archGroupId) {
    log.Debug("AMDeferredCatalogProp::lookupProp()",
              "AMDeferredCatalogProp::lookupProp is not built yet: storage policy [%d] has no property read",
              archGroupId > 0 ? archGroupId : prop.archGroupId);
    return kNotBuilt;
}

int AMDeferredCatalogProp::getProp(ArchDeferredCatalogProp_t& out) const {
    if (status != 0) return status;
    out = prop;
    return 0;
}

int AMDeferredCatalogProp::unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickCode,
                                      int unpickOption, DBtran*) {
    log.Debug("AMDeferredCatalogProp::unpickJobs",
              "AMDeferredCatalogProp::unpickJobs is not built yet: [%zu] job(s) of storage policy [%d] stay picked "
              "(code [%d], option [%d])",
              jobs.size(), archGroupId, unpickCode, unpickOption);
    return kNotBuilt;
}
