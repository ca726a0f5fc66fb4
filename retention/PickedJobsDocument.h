#pragma once
// The job list that the pickers hand to their pick and unpick procedures:
// "<r>", one "<h jobId=\"..\" quadrelId=\"..\" />" per job in list order with
// nothing between them, "</r>". The values are numbers, so nothing needs
// escaping.
#include <cstdio>
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"

namespace retention::picker {

inline std::string pickedJobsDocument(const std::vector<ArchiveJobId_t>& jobs) {
    std::string document = "<r>";
    char element[64];
    for (const ArchiveJobId_t& job : jobs) {
        std::snprintf(element, sizeof element, "<h jobId=\"%d\" quadrelId=\"%d\" />", job.jobId, job.quadrelId);
        document += element;
    }
    return document + "</r>";
}

}  // namespace retention::picker
