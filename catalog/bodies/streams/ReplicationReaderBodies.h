#pragma once
// The bodies of the stream-reader procedures of auxiliary copy, shared with
// the synthetic-full job, whose work rows (ArchChunkToReplicate) and readers
// (ArchJobStreamStatus) live in the same tables. What differs is data: how the
// source copies of a destination's work are found (an auxiliary copy's
// destination has one, a synthetic-full job's destination several), which
// columns a look-up row carries, and what a hand-out row carries in its 30th
// and last columns. Each body comes with the statements it runs, for its
// registration.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::replicationreaders {

// Makes readers from the inputs (job, a text, two numbers, readers wanted);
// sourcesSql takes (job, destination copy, waiting, assigned, failed) and
// selects the source copies of the destination's work left. A trial only
// names the readers that would be made.
int createReaders(zk::db::ProcCall& call, const char* sourcesSql, bool trial);
std::vector<std::string> creationStatements(const char* sourcesSql);

// The job's readers by the inputs (job, policy, copy, reader, status, mark),
// each row yielded without the columns at droppedColumns (ascending positions
// of the auxiliary-copy row).
int lookUpReaders(zk::db::ProcCall& call, const std::vector<size_t>& droppedColumns);
std::vector<std::string> lookUpStatements();

// How a reader's next chunks are found and handed out.
struct HandOutForm {
    // (job, destination copy, status, most rows), then, bySourceCopy, the copy the reader reads.
    std::string nextRowsSql;
    // The rows handed out, from assignedRowsSql.
    std::string assignedRowsSql;
    bool bySourceCopy;
};
// Hands the reader of the inputs (job, 0, 0, reader, 0) its next chunks.
int handOutNextChunks(zk::db::ProcCall& call, const HandOutForm& form);
// The hand-out rows with their 30th column and the columns after the uncompressed size.
std::string assignedRowsSql(const char* column30, const char* lastColumns);
std::vector<std::string> handOutStatements(const HandOutForm& form);

// Removes the unreserved readers of the inputs (job, reader list document, a number).
int removeUnreservedReaders(zk::db::ProcCall& call);
std::vector<std::string> removalStatements();

// Whether the job of the inputs (job, readers wanted) has unreserved readers.
int readerAvailable(zk::db::ProcCall& call);
std::vector<std::string> availabilityStatements();

}  // namespace archmgr::catalog::replicationreaders
