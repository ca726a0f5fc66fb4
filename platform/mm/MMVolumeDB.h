#pragma once
// The media manager's reader of volumes: the volume that a media group writes to now.
#include <cstdint>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

struct MMVolume_t {
    int32_t volumeId = 0;
    char volumeName[113] = "";
    int32_t mediaId = 0;
    int32_t mediaGroupId = 0;
};

class MMVolumeDB : public MMS2BaseError {
public:
    explicit MMVolumeDB(MMDebug&) {}

    // The media group's current volume, its newest: 0 with volume filled (a
    // volume id of 0 when the group has none), or the database's code (also
    // the error state); a volume id too wide for the record is an error too.
    // The further arguments select nothing here.
    int getCurrentVolumeByMediaGroupId(int mediaGroupId, MMVolume_t& volume, long long, bool, bool, DBtran* tran,
                                       long long);
};
