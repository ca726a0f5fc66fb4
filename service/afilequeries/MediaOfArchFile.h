#pragma once
// Runs the media procedure of one archive file, or of a byte range of it,
// outside any transaction and hands its rows, in order, to the caller.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Proc/getMediaListByAfileOffset.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/RestoreMediaRows.h"

namespace amhx::afilequeries {

// The deployment's options that the media procedure takes.
struct MediaOptions {
    int includeAgedData = 0;
    int preferMagnetic = 0;
    int preferAccessible = 0;
};

struct MediaRangeInputs {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    int64_t fromOffset = 0;
    int64_t toOffset = 0;
    uint64_t copyPrecedence = 0;
    int procedureOption = 0;
    std::string directory;
};

// visit(row) for each media row. Returns 0 when the rows ran out (ids too
// wide for their inputs name no row), else the fetch's code with its text in
// error.
template <class Visit>
int forEachMediaRow(const MediaRangeInputs& in, const MediaOptions& options, Visit visit, std::string& error) {
    const auto ids = columns32(in.archFileId, in.quadrelId, in.copyPrecedence);
    if (!ids) return zk::db::DB_OK;
    GetMediaListByAfileOffset media(nullptr);
    media.SetAdminAccess();
    media.setIsolationType(kIsolationNoTran);
    media.setValues((*ids)[0], (*ids)[1], in.fromOffset, in.toOffset, (*ids)[2], options.includeAgedData,
                    in.procedureOption, in.directory.c_str(), options.preferMagnetic, options.preferAccessible);
    int state = 0;
    int rc;
    while ((rc = getNextRow(media, &state, -1, 0)) == zk::db::DB_OK) visit(*media.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    error = media.getErrorStr(rc);
    return rc;
}

// Appends the media of a whole archive file that the list lacks (a medium
// already there for the subclient is skipped), each new entry with flags;
// counts them in count. 0, or the fetch's code with its text in error.
inline int appendArchFileMedia(uint64_t archFileId, uint64_t quadrelId, uint64_t copyPrecedence,
                               const MediaOptions& options, std::vector<TMediaInfo>& list, uint64_t flags, int& count,
                               std::string& error) {
    MediaRangeInputs in;
    in.archFileId = archFileId;
    in.quadrelId = quadrelId;
    in.copyPrecedence = copyPrecedence;
    return forEachMediaRow(
        in, options,
        [&](const GetMediaListByAfileOffset_t& row) {
            if (findMedium(list, row, false)) return;
            list.push_back(mediaEntryOf(row, flags));
            ++count;
        },
        error);
}

}  // namespace amhx::afilequeries
