#pragma once
// The job list handed to the pickers' pick and unpick procedures:
// <r><h jobId="1" quadrelId="2" />...</r>, nothing between the elements.
#include <string>
#include <vector>

#include "frame/records/InProcessArgs.h"
#include "platform/log/EvDebug.h"

namespace amhx::retention::picker {

inline std::string pickedJobsDocument(const std::vector<ArchiveJobId_t>& jobs) {
    std::string document = "<r>";
    for (const ArchiveJobId_t& job : jobs)
        document += zk::log::format("<h jobId=\"%d\" quadrelId=\"%d\" />", job.jobId, job.quadrelId);
    return document + "</r>";
}

}  // namespace amhx::retention::picker
