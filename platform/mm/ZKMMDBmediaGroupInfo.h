#pragma once
// The media manager's streams of media groups: whether a stream that the
// media manager reserved for a job is in use.
#include "platform/mm/MMS2BaseError.h"

class ZKMMDBmediaGroupInfo : public MMS2BaseError {
public:
    // Marks the job's reserved stream `stream` of copy copyId in use or not:
    // 0, or the database's code (also the error state). Setting a stream that
    // the job holds no reservation for not in use succeeds: it is not in use.
    int setStreamInUse(long long jobId, int copyId, int stream, bool inUse);
};
