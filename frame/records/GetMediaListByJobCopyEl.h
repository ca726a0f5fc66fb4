#pragma once
// One medium of a media list: the media lists by job, copy and restore
// selection, and the uncopied-media and source-media queries of the job views.
// Each producer sets the numbers it fills (the others stay 0); the element owns
// its texts.
#include <cstdint>
#include <string>

struct GetMediaListByJobCopyEl_t {
    int64_t mediaId = 0;
    int64_t guiAttributes = 0;
    int64_t libraryId = 0;
    int64_t locationId = 0;
    int64_t locationType = 0;
    int64_t mediaGroupId = 0;
    int64_t streamNumber = 0;
    int64_t copyId = 0;
    int64_t seqInMediaGroup = 0;  // 1-based place within its run of rows of one media group
    int64_t uncopiedBytes = 0;
    std::string uniqueId;
    std::string barCode;
    std::string libraryName;
    std::string location;
    std::string policyName;
    std::string copyName;
};
