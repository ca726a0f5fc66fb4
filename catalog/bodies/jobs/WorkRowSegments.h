#pragma once
// Segments of dynamic stream allocation over the work rows of a secondary job
// (replication or verification) on one copy. A segment is whole chunks (every
// row of a chunk goes to one segment), taken volume by volume so that a reader
// of one segment mounts few media, and a new one starts once the data of the
// current one reaches the segment size; the last may be smaller. Rows added
// by a later population get new segments after the job's existing ones, which
// readers may already be reading. A segment size below 1 puts all new rows in
// one segment.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// The statements over one work table, each with the job and the copy as its
// last two parameters.
struct WorkRowSegmentStatements {
    const char* lastSegment;        // the job's highest segment id of the copy (0 without rows)
    const char* unsegmentedChunks;  // chunk id, chunk deployment, size, in segment order
    const char* assign;             // ?1 segment, ?2 chunk, ?3 chunk deployment, then job and copy
};

// Inputs of the call: job, copy, segment size in GB. Yields one row: 0, an
// empty text and the job's last segment id of the copy.
int segmentWorkRows(zk::db::ProcCall& call, const WorkRowSegmentStatements& statements);

}  // namespace archmgr::catalog
