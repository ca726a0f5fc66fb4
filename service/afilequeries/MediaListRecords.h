#pragma once
// The records of the media and volume lists that other server components call
// in-process. The queries append to the caller's result containers.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Db/Cursor/archFileMediaByOffsetCursor.h"
#include "Db/Proc/MMS2GetMediaListByMediaGroup.h"
#include "frame/records/GetMediaListByJobCopyEl.h"

// A byte range of an archive file: fromOffset up to toOffset (not below it).
struct ArchFileOffset_t {
    int32_t archFileId = 0;
    int32_t quadrelId = 0;
    int64_t fromOffset = 0;
    int64_t toOffset = 0;
};

struct GetMediaByAfileOffsetArgs_t {
    int32_t selection = 0;  // the procedure's first input
    int32_t includeAgedData = -1;  // negative: the deployment's option, written back
    int64_t unread = 0;
    std::vector<ArchFileOffset_t> ranges;
};

struct GetMediaByAfileOffsetRet_t {
    std::vector<ArchFileMediaByOffsetCursor_t> media;
};

struct GetMediaListByJobCopyArgs_t {
    std::string selection;  // job ids, decimals joined by ","
    int64_t numbers[4] = {0, 0, 0, 0};  // job, deployment, copy, storage policy
    int64_t includeAgedData = -1;  // low 32 bits -1: the deployment's option
};

struct GetMediaListByJobCopyRet_t {
    std::list<GetMediaListByJobCopyEl_t> media;
};

struct GetMediaListByAGCArgs_t {
    int64_t unread = 0;
    int64_t copyId = 0;
    int64_t selection = 0;  // handed to the procedure as its selection
};

struct GetMediaListByAGCRet_t {
    std::list<MMS2GetMediaListByMediaGroup_t> media;
};

struct GetActiveVolListForCopyArgs_t {
    int64_t unread = 0;
    int64_t copyId = 0;
};

struct GetActiveVolListForCopyRet_t {
    std::vector<uint64_t> volumeIds;
};
