#pragma once
// The latest archive file of an application, from its archFile row.
#include <cstdint>
#include <string>

struct GetLastAfileByAppRetHX_t {
    int64_t archFileId = 0;
    int64_t archGroupId = 0;
    int64_t quadrelId = 0;
    std::string name;
    std::string objName1;
    int64_t appId = 0;
    int64_t fileType = 0;
    int64_t cTime = 0;
    int64_t flags = 0;
    int64_t jobId = 0;
    int64_t backupLevel = 0;
    int64_t isValid = 0;
};
