/*
 * Turns the kept rows of a job listing into the flat array that its reply points to; the names are
 * borrowed from the kept strings, so those must stay unchanged until the reply has been sent.
 */
#include "service/joblistings/JobAfileEntries.h"

#include "frame/ArchiveManagerHX.h"

namespace amhx::joblistings {

JobAfileListMsg_t* entryArray(ArchiveManagerHX& hx, const char* tag, long long jobId, std::vector<KeptJobAfile>& kept) {
    auto* entries = static_cast<JobAfileListMsg_t*>(std::calloc(kept.size(), sizeof(JobAfileListMsg_t)));
    if (!entries) {
        if (jobId != 0)
            hx.log().DebugJob(tag, jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
        else
            hx.log().Debug(tag, ":%s:%d: Out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        entries[i] = kept[i].entry;
        entries[i].name = kept[i].name.c_str();
    }
    return entries;
}

}  // namespace amhx::joblistings
