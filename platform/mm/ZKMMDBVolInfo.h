#pragma once
// The media manager's answer to "which media agent can read this volume".
// The candidates are the client that controls the drive pool of the volume's
// media group, then the hosts of the data paths through that drive pool (the
// default data path first). The first candidate that is enabled, online and
// powered on is chosen; when none is, the first candidate's state decides the
// error code:
//   322 the volume is unknown or its drive pool has no media agent,
//   346 the media agent is powered off (MMHostSoftState 2) and a power-on was
//       submitted; the record names the media agent,
//   357 the media agent is offline (OfflineReason not 0),
//   383 the media agent is switched off (MMHostEnabled 0).
#include <string>

#include "platform/db/DBValue.h"
#include "platform/mm/MMS2BaseError.h"

class MMDebug;

struct ZKMMDBMediaAgentMedia_t {
    ZKMMDBMediaAgentMedia_t() = default;

    char mediaAgentName[1024] = "";
    int mediaAgentId = -1;
    int mediaAgentHostType = -1;
    int mediaAgentOfflineReason = -1;
    char volumeName[1028] = "";
    long long mediaId = -1;
    int drivePoolId = -1;
    int drivePoolType = -1;
    int libraryId = -1;
    int mediaGroupId = -1;
    int masterPoolId = -1;
    char mediaAgentState[129] = "";
    std::string mediaAgentHostName;
};

class ZKMMDBVolInfo : public MMS2BaseError {
public:
    static constexpr int kVolumeWithoutMediaAgent = 322;
    static constexpr int kPoweredOff = 346;
    static constexpr int kOffline = 357;
    static constexpr int kNotEnabled = 383;

    explicit ZKMMDBVolInfo(MMDebug& debug) : m_debug(debug) {}

    // 0 with rec filled, or -1 with the error code and text set.
    int getMediaAgentAndDrivePoolForVolume(int volumeId, int, long long, ZKMMDBMediaAgentMedia_t& rec, int);
    // The media agent given and its drive pool (that of its default data
    // path, else its first) for a spare volume, one not yet in a media group:
    // 0 with rec filled, or -1 with the error code (322 for an unknown volume
    // or a media agent without a data path, else the media agent's state as
    // above) and text set.
    int getDrivePoolForMediaAgentAndSpareVolume(int volumeId, int mediaAgentId, long long, ZKMMDBMediaAgentMedia_t& rec);
    // The same for a restore. The destination client, the job, the archive
    // file and the media agents that the job already uses do not change the
    // stand-in's choice.
    int getMediaAgentAndDrivePoolForVolume_AF(int volumeId, int destClientId, long long jobId,
                                              ZKMMDBMediaAgentMedia_t& rec, int archFileId, int quadrelId, int,
                                              std::string currentMediaAgents);

private:
    // Fills rec from the one row of sql (the columns of the volume look-ups).
    int readMediaAgent(const char* sql, const zk::db::DBRowValues& params, int volumeId, ZKMMDBMediaAgentMedia_t& rec);

    MMDebug& m_debug;
};
