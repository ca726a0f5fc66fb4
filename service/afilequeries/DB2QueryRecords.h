#pragma once
// Result records of the DB2 queries: backup images by node, and the archive
// files of archived logs that hold a log number. Their argument records are
// in frame/records/ListQueryArgs.h.
#include <cstdint>
#include <vector>

#include "Db/Proc/archGetDB2LogByLogNumber.h"

// One backup image on one database node.
struct DB2BackupListEl_t {
    char timeStamp[16] = "";  // the image's 14-character timestamp
    int64_t nodeNumber = 0;
    int64_t numStreams = 0;  // archive files of this image and node seen
    int64_t initFrom = 0;
    int64_t backupMode = 0;
    int64_t backupType = 0;
    int64_t backupLevel = 0;
    int64_t backupSize = 0;  // of the image's first archive file
    bool isAged = false;
};

struct ListDB2LogsByLogNumberHXRet_t {
    std::vector<ArchGetDB2LogByLogNumber_t> rows;  // in the procedure's order
};
