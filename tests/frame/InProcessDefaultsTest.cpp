/*
 * Checks the values that records hold when built with empty braces and nothing set. A table pairs
 * each field with a small reader function and the expected value, and one test walks the table.
 * The readers widen their result to int64_t, so numbers, container sizes and a null check share
 * one comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/records/CreateBackupEncKeyArgs.h"
#include "frame/records/ListQueryArgs.h"

namespace {

// One default of a freshly built record; sizes of owned containers count too.
struct DefaultCase {
    const char* field;
    // A lambda without captures converts to this plain function pointer; each call builds its own
    // temporary record.
    int64_t (*read)();
    int64_t expected;
};

// Braces in int64_t{...} make the compiler reject a field type that might not fit, while
// int64_t(...) is an explicit cast, which size() needs because size_t would be narrowed. The
// reserved row reads 1 for a non-null pointer, so its 0 means null.
const DefaultCase kDefaults[] = {
    {"GetChunkListByJobArgs_t.includeAgedData", [] { return int64_t{GetChunkListByJobArgs_t{}.includeAgedData}; }, -1},
    {"GetChunkListByJobArgs_t.jobs", [] { return int64_t(GetChunkListByJobArgs_t{}.jobs.size()); }, 0},
    {"GetChunkListByJobArgs_t.excludeInvalidAF", [] { return int64_t{GetChunkListByJobArgs_t{}.excludeInvalidAF}; }, 0},
    {"GetArchFileListByTimeArgsHX_t.includeAgedData",
     [] { return int64_t{GetArchFileListByTimeArgsHX_t{}.includeAgedData}; }, -1},
    {"GetArchFileListByTimeArgsHX_t.beforeTime", [] { return GetArchFileListByTimeArgsHX_t{}.beforeTime; }, 0},
    {"GetArchFileListByTimeArgsHX_t.input13", [] { return int64_t{GetArchFileListByTimeArgsHX_t{}.input13}; }, 0},
    {"GetDB2BackupListArgs_t.includeAgedData", [] { return int64_t{GetDB2BackupListArgs_t{}.includeAgedData}; }, -1},
    {"GetDB2BackupListArgs_t.copyPrec", [] { return int64_t(GetDB2BackupListArgs_t{}.copyPrec); }, 0},
    {"GetDB2BackupListArgs_t.flags", [] { return int64_t(GetDB2BackupListArgs_t{}.flags); }, 0},
    {"ListDB2LogsByLogNumberHXArgs_t.copyPrecedence",
     [] { return int64_t(ListDB2LogsByLogNumberHXArgs_t{}.copyPrecedence); }, 0},
    {"ListDB2LogsByLogNumberHXArgs_t.archiveName",
     [] { return int64_t(ListDB2LogsByLogNumberHXArgs_t{}.archiveName.size()); }, 0},
    {"ListDB2LogsByLogNumberHXArgs_t.flags", [] { return int64_t(ListDB2LogsByLogNumberHXArgs_t{}.flags); }, 0},
    {"GetMySQLLogArchFileListByTimeArgsHX_t.appIds",
     [] { return int64_t(GetMySQLLogArchFileListByTimeArgsHX_t{}.appIds.size()); }, 0},
    {"GetMySQLLogArchFileListByTimeArgsHX_t.includeAged",
     [] { return int64_t{GetMySQLLogArchFileListByTimeArgsHX_t{}.includeAged}; }, 0},
    {"GetMySQLLogArchFileListByTimeRetHX_t.items",
     [] { return int64_t(GetMySQLLogArchFileListByTimeRetHX_t{}.items.size()); }, 0},
    {"GetAfileCopySizeArgs_t.reserved", [] { return int64_t{GetAfileCopySizeArgs_t{}.reserved != nullptr}; }, 0},
    {"CreateBackupEncKeyArgs_t.jobId", [] { return CreateBackupEncKeyArgs_t{}.jobId; }, 0},
};

TEST(InProcessRecords, FreshRecordsHoldTheirDefaults) {
    for (const DefaultCase& c : kDefaults) {
        // The rows share one EXPECT line, so the trace tells which field failed; the loop still
        // goes on to the rest.
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.read(), c.expected);
    }
}

}  // namespace
