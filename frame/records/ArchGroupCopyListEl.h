#pragma once
// One copy of a storage policy: the copy's catalogue row with the media agent,
// library and pools of its first data path, the local deployment and, when
// asked for, the interface pair towards the primary copy's media agent and the
// copy that takes this copy as its source.
#include <cstdint>
#include <string>

#include "Db/Tbl/archGroupCopy.h"

struct ArchGroupCopyListEl_t {
    ArchGroupCopy_t copy;  // its copy constructor duplicates the description text
    std::string hostName;
    std::string MAName;
    int64_t MAId = 0;
    std::string libName;
    int64_t libId = 0;
    int64_t libType = 0;
    std::string masterPoolName;
    int64_t masterPoolId = 0;
    std::string drivePoolName;
    int64_t drivePoolId = 0;
    std::string spareGroupName;
    int64_t spareGroupId = 0;
    bool isHWCompression = false;
    std::string infoText;
    std::string extraText;  // not filled by the copy list
    std::string primaryInterface;
    std::string copyInterface;
    bool isHWEncryption = false;
    int32_t extraValue = 0;  // not filled by the copy list
    int64_t quadrelId = 0;
    std::string quadrelName;
    int32_t linkedCopyId = 0;
    std::string linkedCopyName;
};
