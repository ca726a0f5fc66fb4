#pragma once
// How every SAP list finds its archive files: the procedure archFileByNameJob
// once per query entry, the rows of all entries collected in fetch order.
#include <cstdint>
#include <vector>

#include "Db/Proc/archFileByNameJob.h"

class ArchiveManagerHX;

namespace amhx::saplistings {

// One query entry; the fields after jobId are 0 in the forms that lack them.
struct SapQuery {
    const char* afileName = "";
    uint64_t quadrelId = 0;
    uint64_t appId = 0;
    uint64_t jobId = 0;
    uint64_t clientId = 0;
    uint64_t afileId = 0;
    uint64_t instance = 0;
};

// What a form asks of the search, and the lines it logs.
struct SapSearch {
    const char* tag = "";
    std::vector<SapQuery> queries;
    uint64_t copyPrecedence = 0;
    int includeAged = 0;
    bool firstRowOnly = false;  // keep at most one row per query entry
    int64_t fromTime = 0;
    int64_t toTime = 0;
    const char* failedLine = "";  // with the entry's appId and jobId
    const char* noneLine = "";    // the same
};

// The include-aged value of a request's flags (bits 0x8 and 0x10), else the option.
int includeAgedOf(uint64_t flags);

// Runs the queries in order and appends their rows: 0, 1 when the rows are
// still none after an entry (the later entries are not run), 2 on a database
// error. The lines are logged with the failing entry's appId and jobId.
int collectRows(ArchiveManagerHX& hx, const SapSearch& search, std::vector<ArchFileByNameJob_t>& rows);

// The entry flags of a row: 0x2 for the archive file's flag 0x1; 0x1, 0x4 and
// 0x10 for the copy's flags of those values.
uint64_t afileFlagsOf(const ArchFileByNameJob_t& row);

}  // namespace amhx::saplistings
