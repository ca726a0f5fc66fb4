#pragma once
// Argument record of the MySQL log archive files of an instance within a time
// window; the query by subclient list and the result record are in
// frame/records/ListQueryArgs.h.
#include <cstdint>

struct getMySQLLogArchFileListByTimeAndInstanceArgsHX_t {
    int32_t jobId = 0;  // tags the log lines
    int32_t instanceId = 0;
    int32_t fromTime = 0;
    int32_t toTime = 0;  // 0: no upper bound
    int32_t includeAged = 0;
};
