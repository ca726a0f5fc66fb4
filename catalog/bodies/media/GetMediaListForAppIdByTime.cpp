// Body of the procedure getMediaListForAppIdByTime: the media of a subclient's
// archive files created from startTime to endTime (both included), on the
// copy a restore reads (RestoreMediaRows.h), one row per chunk piece, oldest
// archive file first.
//
// Inputs: copyPrecedence, appId, startTime, endTime, includeAgedData,
// directory. The catalogue keeps no flags of a medium: r_mediaFlags is 0. The
// directory chooses nothing here.
#include <string>

#include "Db/Proc/getMediaListForAppIdByTime.h"
#include "catalog/bodies/media/RestoreMediaRows.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace restoremedia;

const std::string kMediaOfTimes = std::string(kMediaColumns) + ", 0" + kMediaSources +
                                  " WHERE AF.appId = ? AND AF.cTime >= ? AND AF.cTime <= ?"
                                  " ORDER BY AF.cTime, AF.id, AF.quadrelId, CM.archChunkId, CM.chunkQuadrelId";

int getMediaListForAppIdByTimeBody(zk::db::ProcCall& call) {
    const long long precedence = call.intInput(0);
    return yieldQueryRows(call, kMediaOfTimes.c_str(),
                          {call.intInput(4), kAgedCopyFlag, precedence, precedence, call.intInput(1),
                           call.intInput(2), call.intInput(3)});
}

const zk::db::ProcRegistrar registrar("getMediaListForAppIdByTime", &getMediaListForAppIdByTimeBody, {kMediaOfTimes});

}  // namespace
}  // namespace archmgr::catalog
