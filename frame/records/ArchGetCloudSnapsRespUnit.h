#pragma once
#include <cstdint>
#include <string>

// One cloud database snapshot as the cloud-snapshot listing collects it before
// it builds its reply entries.
struct ArchGetCloudSnapsRespUnit_t {
    std::string snapshotName;
    std::string dbName;
    std::string dbType;
    std::string regionName;
    int64_t createTime = 0;
    int64_t unused = 0;
    int32_t archFileId = 0;
    int32_t quadrelId = 0;
    int32_t copyId = 0;
    int32_t status = 0;
    std::string firstAttribute;
    std::string secondAttribute;
};
