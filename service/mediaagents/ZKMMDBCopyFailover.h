#pragma once
// Media-management reader of the data paths of storage-policy copies over the
// MMDataPath table. A copy's data paths are its fail-over candidates; its
// default data path (bit 1 of Flag) is the active one and comes first.
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct MMDataPath_t;

class ZKMMDBCopyFailover : public MMS2BaseError {
public:
    explicit ZKMMDBCopyFailover(MMDebug& debug) : m_debug(debug) {}

    // Fills rec with the copy's active data path: its default one, else the
    // path with the lowest id. 0, or the database's result (100 when the copy
    // has no data path), which getErrorCode repeats.
    int getActiveCandidate(int copyId, MMDataPath_t& rec, DBtran* tran);
    // Adds a data path to the copy; flag 1 makes it the default one. 0, or the
    // database's error, which getErrorCode repeats.
    int addCFCandidate(int copyId, int drivePoolId, int hostClientId, int flag, int spareGroupId,
                       bool hardwareCompressed, DBtran* tran);

    // Hands out the copy's data paths, the default one first, as an array of
    // count records that deleteList frees (null when count is 0). 0, or the
    // database's error with list null and count 0.
    int getCopyFailoverList(int copyId, MMDataPath_t*& list, int& count);
    static void deleteList(MMDataPath_t*& list);

    // The drive pool of the data path through which the copy is written now:
    // the first of the copy's data paths (in fail-over order) whose media agent
    // is enabled, online and powered on. 0 with drivePoolId set; 100 when the
    // copy has no data path; else the state of the first data path's media
    // agent (383 switched off or no media agent, 357 offline, 346 powered off)
    // or the database's error, which getErrorCode repeats. The client, job,
    // subclient, flag and number do not change the choice.
    int getPrefferedMediaAgent(int copyId, int clientId, long long jobId, int appId, int& drivePoolId, DBtran* tran,
                               bool flag, int number);

private:
    MMDebug& m_debug;
};
