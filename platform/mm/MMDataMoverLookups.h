#pragma once
// The media manager's look-ups that describe where a data mover finds a volume:
// its medium, the library and drive that hold it, the mount path it lies on and
// the storage device behind that mount path, and the mount paths of a library.
// Each reader keeps the error state of its last call: after a failure
// getErrorCode() and getDBError() give the database's result (100 when there is
// no such record).
#include "platform/db/DBValue.h"
#include "platform/mm/MMDataMoverInfo.h"
#include "platform/mm/MMDevice.h"
#include "platform/mm/MMDrive.h"
#include "platform/mm/MMMediaInfo.h"
#include "platform/mm/MMMountPath.h"
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

// Further answers of the medium look-up that the library does not read.
struct MMOtherRetArgsForMediaInfo {
    int32_t field1 = 0;
};

// Reads one record's row and keeps the error state of the read.
class MMDataMoverReader : public MMS2BaseError {
public:
    explicit MMDataMoverReader(MMDebug& debug) : m_debug(debug) {}

protected:
    // 0 with the values of the first row, or the database's result.
    int readOne(const char* what, const char* sql, int id, zk::db::DBRowValues& row, DBtran* tran);

    MMDebug& m_debug;
};

class ZKMMDBMediaInfo : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    // The medium under the volume, its library, mount path and kind. The
    // caller's host and the last argument do not change the answer.
    int getMediaInfoForDM(int volumeId, const char* callerHost, REL100MMMediaInfoForDM& rec,
                          MMOtherRetArgsForMediaInfo& other, int);
    // The medium's label and, for an exported medium, where it is kept: 0, or
    // the database's result (100 when there is no such medium).
    int getMediaInfo(MMGetMediaInfoReq& req, MMGetMediaInfoResp& resp);
    // The library that holds the medium: 0, or the database's result (100 when
    // the media manager places the medium in no library).
    int getLibForMedia(MMGetLibForMediaReq& req, MMGetLibForMediaResp& resp);
};

class ZKMMDBLibInfo : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    int getLibInfoForDM(int libraryId, MMLibInfoForDM& rec);
    // Sets the threshold percentage of an existing library through tran: 0, or
    // the database's result (100 when there is no such library).
    int setThresholdPercentage(int libraryId, int percentage, DBtran* tran);
};

class ZKMMDBDriveInfo : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    int getDriveInfoForDM(int driveId, MMDriveInfoForDM& rec);
};

class MMDriveDB : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    // The drive that serves the medium (the lowest id when several do): 0, or -1.
    int getInfoByMid(int mediaId, MMDrive_t& rec, DBtran* tran);
};

class MMDeviceDB : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    int getInfo(int deviceId, MMDevice_t& rec, DBtran* tran);
};

class MMMountPathToStorageDeviceDB : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    int getInfoByMountPath(int mountPathId, MMMountPathToStorageDevice_t& rec, DBtran* tran);
};

class MMMountPathDB : public MMDataMoverReader {
public:
    using MMDataMoverReader::MMDataMoverReader;
    // The library's mount paths in id order: 0 with list (allocated with new[],
    // the caller's to delete[]; null when there is none) and count, or -1.
    int getListForLibrary(int libraryId, MMMountPath_t*& list, int& count, DBtran* tran);
    // The first mount path (lowest id) of the drive pool's storage: 0 with rec
    // filled, or the read's result (100 when the pool has none).
    int getMountPathByDrivePool(int drivePoolId, MMMountPath_t& rec, DBtran* tran);
};
