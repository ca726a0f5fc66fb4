#pragma once
// The media rows that the restore-media procedures return: one row for each
// chunk piece of an archive file on the copy a restore reads, naming the
// medium under the piece's volume, its library, the archive file's subclient,
// the copy and its storage policy. The catalogue keeps no unique id, export
// location or container of a medium: those columns are empty. Texts are cut to
// their output columns' widths.
//
// The copy read is the valid copy of number copyPrecedence, or, for a
// precedence of 0 or less, the valid copy of the lowest number; a copy aged
// out of retention (flag 0x100) counts only when includeAgedData is above 0.
#include <string>
#include "catalog/values/ArchFileCopyFlags.h"

namespace archmgr::catalog::restoremedia {

using archmgr::catalog::values::kAgedCopyFlag;

// Columns r_mediaId to r_spName, in output order.
inline constexpr const char* kMediaColumns =
    "SELECT MM.MediaId, '', SUBSTR(MM.BarCode, 1, 64), MM.MediaTypeId, MM.MediaLocation, '', 0, '', "
    "COALESCE(ML.LibraryId, 0), SUBSTR(COALESCE(LIB.AliasName, ''), 1, 256), AF.appId, "
    "COALESCE(APP.subclientName, ''), AGC.copy, AGC.id, AGC.name, AG.id, SUBSTR(AG.name, 1, 256)";

// From the archive files AF to the media; parameters: includeAgedData,
// the aged flag, copyPrecedence twice.
inline constexpr const char* kMediaSources =
    " FROM archFile AF"
    " JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId"
    " AND AFC.archCopyId = (SELECT C.archCopyId FROM archFileCopy C JOIN archGroupCopy CG ON CG.id = C.archCopyId"
    " WHERE C.archFileId = AF.id AND C.quadrelId = AF.quadrelId AND C.isValid > 0 AND (? > 0 OR (C.flags & ?) = 0)"
    " AND (? <= 0 OR CG.copy = ?) ORDER BY CG.copy LIMIT 1)"
    " JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId"
    " JOIN archGroup AG ON AG.id = AGC.archGroupId"
    " JOIN archChunkMapping CM ON CM.archFileId = AFC.archFileId AND CM.quadrelId = AFC.quadrelId"
    " AND CM.archCopyId = AFC.archCopyId"
    " JOIN archChunk CH ON CH.id = CM.archChunkId AND CH.quadrelId = CM.chunkQuadrelId"
    " JOIN MMVolume V ON V.VolumeId = CH.volumeId"
    " JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " LEFT JOIN MMMediaLocation ML ON ML.MediaId = MM.MediaId"
    " LEFT JOIN MMLibrary LIB ON LIB.LibraryId = ML.LibraryId"
    " LEFT JOIN APP_Application APP ON APP.id = AF.appId";

}  // namespace archmgr::catalog::restoremedia
