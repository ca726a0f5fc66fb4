#pragma once
// The result record of the archive-file list by time (the archive files of the
// backup cycle current at a point in time); its arguments are with the other
// list queries' in frame/records/ListQueryArgs.h.
#include <vector>

#include "Db/Proc/archFileListByTime.h"
#include "frame/records/ListQueryArgs.h"

struct GetArchFileListByTimeRetHX_t {
    std::vector<ArchFileListByTime_t> afiles;
};
