#pragma once
// The media manager's streams of media groups: whether a stream that the
// media manager reserved for a job is in use.
#include <cstdint>
#include <vector>

#include "platform/mm/MMS2BaseError.h"

class DBtran;

// One stream reserved for a job: the reservation and the resources it holds.
struct MMResource_t {
    int32_t reservationId = 0;
    int32_t RCID = 0;
    int32_t inUse = 0;
    int32_t clientTokenId = 0;
    int32_t copyId = 0;
    int32_t streamId = 0;
    int32_t volumeId = 0;
    int32_t mediaId = 0;
    int32_t driveId = 0;
    int32_t clientId = 0;  // the media agent
    int32_t drivePoolId = 0;
    int32_t masterPoolId = 0;
    int32_t mediaGroupId = 0;
};

class ZKMMDBmediaGroupInfo : public MMS2BaseError {
public:
    // Marks the job's reserved stream `stream` of copy copyId in use or not:
    // 0, or the database's code (also the error state). Setting a stream that
    // the job holds no reservation for not in use succeeds: it is not in use.
    int setStreamInUse(long long jobId, int copyId, int stream, bool inUse);
    // The same for the stream reserved under the resource id RCID (above 0).
    int setStreamInUse(int RCID, bool inUse);

    // Hands out the job's streams of the copy whose in-use mark is inUse (0 or
    // 1; -1 for every stream whatever its mark), earliest reservation first, as an array of count records that
    // deleteList frees (null when count is 0). 0, or the database's code (also
    // the error state) with list null and count 0.
    int getAllocatedStreams(long long jobId, int copyId, int inUse, MMResource_t*& list, int& count);
    static void deleteList(MMResource_t*& list);
    // Test hook: the in-use filter of the last getAllocatedStreams in this
    // process (values below 0 read alike, so tests could not tell them apart).
    static int lastInUseFilter();

    virtual ~ZKMMDBmediaGroupInfo() = default;

    // Moves the media of a copy to another scratch pool, on tran. The two
    // values are the media manager's (a pool and how to use it): the stand-in
    // records them. 0, or -1 on failure.
    int changeScratchPool(int copyId, int scratchPoolId, int option, DBtran* tran);

    // Test hooks: the scratch-pool changes made so far (and forgetting them),
    // and failing the next change.
    struct ScratchPoolChange {
        int copyId;
        int scratchPoolId;
        int option;
    };
    static std::vector<ScratchPoolChange> takeScratchPoolChanges();
    static void failNextScratchPoolChange();
};
