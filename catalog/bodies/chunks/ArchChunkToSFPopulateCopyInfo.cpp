// Body of the procedure archChunkToSFPopulateCopyInfo: before a synthetic-full
// job populates again, whether every archive file it reads
// (SyntheticFullFiles.h) is still held valid by one of its source copies; the
// population itself finds each file's first source copy anew, so there is
// nothing else to refresh. The reset-partial flag is not read.
//
// Inputs: job, reset partial (1 or 0). Output: one row: retVal 0; or -1 with
// the number of the files that no source copy holds and their ids, as "1,2,3".
#include <string>
#include <vector>

#include "catalog/bodies/archfiles/SyntheticFullFiles.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace sf = syntheticfull;

constexpr long long kFilesNotHeld = -1;

int archChunkToSFPopulateCopyInfoBody(ProcCall& call) {
    std::vector<DBRowValues> unheld;
    const int rc = call.query(sf::unheldFilesSql(), {call.input(0)}, unheld);
    if (rc != DB_OK) return rc;
    std::string list;
    for (const DBRowValues& file : unheld) list += (list.empty() ? "" : ",") + std::to_string(asInt64(file[0]));
    call.yield({unheld.empty() ? 0LL : kFilesNotHeld, static_cast<long long>(unheld.size()), list});
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToSFPopulateCopyInfo", &archChunkToSFPopulateCopyInfoBody,
                              {sf::unheldFilesSql()});

}  // namespace
}  // namespace archmgr::catalog
