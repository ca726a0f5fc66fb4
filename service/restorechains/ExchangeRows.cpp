// The Exchange procedure as the Exchange listings and the backup size read it.
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "service/restorechains/ChainReads.h"

namespace amhx::restorechains {

int readExchangeRows(ArchiveManagerHX& hx, const char* tag, const ExchangeQuery& query,
                     const std::function<bool(const ArchFileByTimeForE2K_t&)>& visit) {
    const auto appId = column32(query.appId);
    if (!appId) return zk::db::DB_OK;
    ArchFileByTimeForE2K afiles(nullptr);
    afiles.setIsolationType(kIsolationNoTran);
    afiles.setValues(*appId, query.name, static_cast<int>(query.afterDate), static_cast<int>(query.beforeDate),
                     static_cast<int>(query.copyPrecedence), query.includeAgedData);
    return readRows(hx, tag, afiles, visit);
}

}  // namespace amhx::restorechains
