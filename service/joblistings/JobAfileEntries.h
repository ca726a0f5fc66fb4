#pragma once
// The archive files that a job listing keeps before it replies, and the entry
// array of its reply.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/access/RowVisit.h"
#include "service/joblistings/JobListingMsgs.h"

class ArchiveManagerHX;

namespace amhx::joblistings {

// One kept archive file; the entry's name points into name once copied.
struct KeptJobAfile {
    JobAfileListMsg_t entry;
    std::string name;
};

// The entries as one array that the caller frees, each naming the kept text;
// null when it cannot be allocated (logged as out of memory, job-tagged unless
// jobId is 0).
JobAfileListMsg_t* entryArray(ArchiveManagerHX& hx, const char* tag, long long jobId, std::vector<KeptJobAfile>& kept);

// The values, each read as Shown, as decimals joined by separator ("" for none).
template <class Shown, class Value>
std::string joinedDecimals(const Value* values, uint32_t count, const char* separator = ", ") {
    std::string text;
    for (uint32_t i = 0; values && i < count; ++i) {
        if (i) text += separator;
        text += std::to_string(static_cast<Shown>(values[i]));
    }
    return text;
}

}  // namespace amhx::joblistings
