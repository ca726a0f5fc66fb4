#pragma once
// The steps shared by the deletions of data interface pairs. Every pair about
// to be deleted is announced to the work queue as a delete request of its own,
// so that the firewall entries derived from it go too.
#include <string>
#include <vector>

class ArchPipeline;
class DBtran;
class EvDebug;

namespace amhx::policydeletion {

// Appends, for each row of table under the condition the caller has set, in
// the order fetched, the serialised delete request of that row. 0 when every
// row has its entry; 2 when a request cannot be built or the rows cannot be
// read to their end (the entries appended so far stay).
int fillWildCardDIPsDeleteParams(std::vector<std::string>& params, ArchPipeline& table);

// Deletes the rows under the condition set on pipes: 0 also when none matched,
// else the database code.
int deleteMatchingPairs(ArchPipeline& pipes);

// Submits the entries in order as wildcard-pair work tokens on tran, logging
// each under tag: 0, or 2 at the first that the work queue did not take.
int submitDIPDeleteRequests(EvDebug& log, const char* tag, const std::vector<std::string>& params, DBtran* tran);

}  // namespace amhx::policydeletion
