#pragma once
// The media manager's reservations of a job (MMResourceToJob with its
// MMResource): which streams of which copies it holds for the job.
#include "platform/mm/MMS2BaseError.h"

class MMDebug;

// One reserved stream of a job.
struct MMAllocatedStream_t {
    int reservationId = 0;
    int copyId = 0;
    int streamId = 0;
    int rcid = 0;
    int mediaGroupId = 0;
    int inUse = 0;
    long long clientToken = 0;
};

class MMResourceDB : public MMS2BaseError {
public:
    explicit MMResourceDB(MMDebug& debug) : m_debug(debug) {}

    // The job's reservations for one client token, earliest first, as an
    // array of count records that DeleteList frees (null when count is 0).
    // 0, or the database's error with list null and count 0. The two middle
    // numbers are not read.
    int getAllocatedStreamsByClientToken(long long jobId, int, int, long long clientToken, MMAllocatedStream_t*& list,
                                         int& count);
    // The same for all of the job's reservations.
    int getListForAllocatedStreams(long long jobId, int, int, MMAllocatedStream_t*& list, int& count);
    static void DeleteList(MMAllocatedStream_t*& list);

private:
    int readList(long long jobId, const long long* clientToken, MMAllocatedStream_t*& list, int& count);

    MMDebug& m_debug;
};
