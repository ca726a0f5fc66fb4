#pragma once
// The resources the media manager holds reserved for a job, as the catalogue
// cursor ArchJobResources lists them: how its readers fetch the rows and the
// line that logs one.
#include "Db/Cursor/archJobResources.h"
#include "platform/log/EvDebug.h"

namespace amhx::common {

// The database layer's fetch arguments of every walk over the reserved resources.
constexpr int kJobResourcesFetchTimeout = 30;
constexpr int kJobResourcesFetchFlags = 3;

// One job log line with all the columns of a reserved resource.
void logJobResource(EvDebug& log, const char* tag, long long jobId, const ArchJobResources_t& r);

}  // namespace amhx::common
