#pragma once
// One self-contained batch of indexing progress rows: the archive files of the
// batch go into a temporary table of the connection, the procedure records
// them and names the jobs to report back in a second temporary table, and the
// batch ends with both emptied (emptied rather than dropped, so that calls do
// not change the connection's schema). The row text is parsed, never run.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

struct IndexingStatsTables {
    const char* createFiles;
    const char* emptyFiles;
    const char* insertFile;
    size_t columns;
};

// The jobs to report back: (jobId, quadrelId).
extern const char* const kCreateStatsJobsSql;
extern const char* const kEmptyStatsJobsSql;
extern const char* const kStatsJobsSql;

// Empties both tables and loads the rows of input rowsInput: 0 or an error.
int loadIndexingStatsBatch(zk::db::ProcCall& call, const IndexingStatsTables& tables, size_t rowsInput);
// Yields the jobs of the jobs table and empties both tables.
int finishIndexingStatsBatch(zk::db::ProcCall& call, const IndexingStatsTables& tables);
// The statements of the two steps around a procedure's own.
std::vector<std::string> indexingStatsStatements(const IndexingStatsTables& tables,
                                                 std::initializer_list<const char*> procedure);

}  // namespace archmgr::catalog
