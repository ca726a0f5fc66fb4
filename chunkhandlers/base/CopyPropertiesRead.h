#pragma once
// The walk over the rows of a chunk handler's copy-properties procedure: the
// rows of copies that the job reads go to the handler's map, and the first
// row that says the job cannot run ends the walk with its reason.
#include <span>
#include <string>

#include "chunkhandlers/base/CopyPropertiesErrors.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"
#include "platform/log/EvMessageContainer.h"

namespace amhx::chunkhandlers {

// The handler's side of the walk: its log and pending reason, its rules of
// refusal, and the job, policy and copy that the lines name.
struct CopyWalk {
    EvDebug* log;
    EvMessageContainer& container;
    std::span<const CopyErrorRule> rules;
    const std::string& tag;
    int jobId, policyId, copyId;
};

// Each row with errorCode 0 goes to addCopy(row). The first other row ends the
// walk with false after its rule's line and pending reason, as does a fetch
// error (logged with the wrapper's text). True at the end of the rows.
template <class Family, class AddCopy>
bool walkCopyProperties(Family& properties, const CopyWalk& walk, AddCopy addCopy) {
    const auto& row = *properties.getDataPtr();
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.errorCode != 0) {
            const int message =
                reportCopyError(walk.log, walk.rules, row.errorCode,
                                {walk.tag, walk.jobId, walk.policyId, walk.copyId, row.policyName, row.copyName,
                                 properties.getErrorStr(rc)});
            if (message != 0) walk.container.SetMessageID(message, true);
            properties.closeCursor();
            return false;
        }
        addCopy(row);
    }
    if (rc == zk::db::DB_NO_DATA) return true;
    walk.log->DebugJob(walk.tag.c_str(), walk.jobId, "%s", properties.getErrorStr(rc));
    return false;
}

// The walk over a procedure that takes the walk's job, policy and copy.
template <class Family, class AddCopy>
bool readJobCopyProperties(const CopyWalk& walk, AddCopy addCopy) {
    Family properties(nullptr);
    properties.setValues(walk.jobId, walk.policyId, walk.copyId);
    return walkCopyProperties(properties, walk, addCopy);
}

}  // namespace amhx::chunkhandlers
