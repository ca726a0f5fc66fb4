// The Exchange procedure as the Exchange listings and the backup size read it.
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "service/restorechains/ChainReads.h"

namespace amhx::restorechains {

int readExchangeRows(ArchiveManagerHX& hx, const char* tag, const ExchangeQuery& query,
                     const std::function<bool(const ArchFileByTimeForE2K_t&)>& visit) {
    // Both values are narrowed together: [0] is the subclient, [1] the copy precedence. If either
    // does not fit, visit is never called and the result is success, so callers answer with an
    // empty list or size 0.
    const auto ids = columns32(query.appId, query.copyPrecedence);
    if (!ids) return zk::db::DB_OK;
    ArchFileByTimeForE2K afiles(nullptr);
    afiles.setIsolationType(kIsolationNoTran);
    // The open-ended latest time, 0x7FFFFFFF, is the largest value these int dates can hold.
    afiles.setValues((*ids)[0], query.name, static_cast<int>(query.afterDate), static_cast<int>(query.beforeDate),
                     (*ids)[1], query.includeAgedData);
    return readRows(hx, tag, afiles, visit);
}

}  // namespace amhx::restorechains
