// Body of the procedure getMediaListByAfileOffset: the media of one archive
// file, or of a byte range of it, on the copy a restore reads
// (RestoreMediaRows.h), one row per chunk piece in chunk order.
//
// Inputs: archFileId, quadrelId, fromOffset, toOffset, copyPrecedence,
// includeAgedData, procedureOption, directory, preferMagnetic,
// preferAccessible. A piece counts when its bytes of the archive file
// (logicalOffset, logicalSize) meet the range from fromOffset up to toOffset;
// toOffset 0 reaches to the end of the file. The procedure option, the
// directory and the two preferences choose nothing here: one copy is read.
#include <string>

#include "Db/Proc/getMediaListByAfileOffset.h"
#include "catalog/bodies/media/RestoreMediaRows.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace restoremedia;

const std::string kMediaOfRange =
    std::string(kMediaColumns) + kMediaSources +
    " WHERE AF.id = ? AND AF.quadrelId = ?"
    " AND (? = 0 OR CM.logicalOffset < ?) AND (CM.logicalOffset + CM.logicalSize > ? OR CM.logicalOffset >= ?)"
    " ORDER BY CM.archChunkId, CM.chunkQuadrelId";

int getMediaListByAfileOffsetBody(zk::db::ProcCall& call) {
    const long long precedence = call.intInput(4), from = call.intInput(2), to = call.intInput(3);
    return yieldQueryRows(call, kMediaOfRange.c_str(),
                          {call.intInput(5), kAgedCopyFlag, precedence, precedence, call.intInput(0),
                           call.intInput(1), to, to, from, from});
}

const zk::db::ProcRegistrar registrar("getMediaListByAfileOffset", &getMediaListByAfileOffsetBody, {kMediaOfRange});

}  // namespace
}  // namespace archmgr::catalog
