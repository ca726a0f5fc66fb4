#include <gtest/gtest.h>

#include <cstdint>

#include "frame/records/InProcessArgs.h"
#include "frame/records/ListQueryArgs.h"

namespace {

// One default of a freshly built record.
struct DefaultCase {
    const char* field;
    int64_t (*read)();
    int64_t expected;
};

// Only the defaults that are not zero: records name the local deployment (2)
// unless told otherwise, and an include-aged-data switch of -1 asks for the
// deployment's own option.
const DefaultCase kDefaults[] = {
    {"DeleteAfileArgsHX_t.quadrelId", [] { return int64_t(DeleteAfileArgsHX_t{}.quadrelId); }, 2},
    {"ArchiveJobId_t.quadrelId", [] { return int64_t{ArchiveJobId_t{}.quadrelId}; }, 2},
    {"GetAfileIdByNameDBCopyPrecArgs_t.quadrelId", [] { return int64_t{GetAfileIdByNameDBCopyPrecArgs_t{}.quadrelId}; },
     2},
    {"GetAfileNameListByJobArgsHX_t.quadrelId", [] { return int64_t{GetAfileNameListByJobArgsHX_t{}.quadrelId}; }, 2},
    {"GetAfileByTimeArgsHX_t.countBCDForIndex", [] { return int64_t{GetAfileByTimeArgsHX_t{}.countBCDForIndex}; }, 1},
    {"GetAfileByTimeArgsHX_t.includeAgedData", [] { return int64_t{GetAfileByTimeArgsHX_t{}.includeAgedData}; }, -1},
    {"GetAfileIdByNameDBCopyPrecArgs_t.includeAgedData",
     [] { return int64_t{GetAfileIdByNameDBCopyPrecArgs_t{}.includeAgedData}; }, -1},
    {"GetChunkListByJobArgs_t.includeAgedData", [] { return int64_t{GetChunkListByJobArgs_t{}.includeAgedData}; }, -1},
    {"GetArchFileListByTimeArgsHX_t.includeAgedData",
     [] { return int64_t{GetArchFileListByTimeArgsHX_t{}.includeAgedData}; }, -1},
    {"GetDB2BackupListArgs_t.includeAgedData", [] { return int64_t{GetDB2BackupListArgs_t{}.includeAgedData}; }, -1},
};

TEST(Records, FreshRecordsHoldTheirNonZeroDefaults) {
    for (const DefaultCase& c : kDefaults) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.read(), c.expected);
    }
}

}  // namespace
