// The media a restore will read, from given byte ranges of archive files or
// from a subclient's archive files between two times: for other server
// components, in process. Each medium enters the caller's list once.
#include <string>
#include <vector>

#include "Db/Proc/getMediaListForAppIdByTime.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/settings/ZKPI_Base.h"
#include "service/afilequeries/MediaOfArchFile.h"
#include "service/afilequeries/RestoreMediaRows.h"

using namespace amhx::afilequeries;

namespace {
// Builds a list of media from database rows, merging a medium that is already listed instead of
// adding it twice. One method walks the caller's byte ranges and runs forEachMediaRow for each;
// the other runs a single procedure for a subclient and a time span. Both look up each row with
// findMedium, append through mediaEntryOf and return how many entries they added, not the length
// of the list. The list is not cleared first, and entries added before a failure stay in it.
constexpr const char* kTagByTime = "ArMgrHX::getMediaListForAppIdByTime";
}  // namespace

// Returns the number of new entries, -1 for a null pointer, bad offsets or a failed fetch, and -2
// for a range without media. The first bad range ends the call: if the second of three fails, the
// media of the first remain listed and the third is not looked at.
int ArchiveManagerHX::getMediaListByAfileOffset(uint64_t copyPrecedence, std::vector<TLocationInfo>* ranges,
                                                std::vector<TMediaInfo>* pMediaList, uint64_t flags,
                                                uint64_t procedureOption) {
    MediaRangeInputs in;
    in.directory = ZKPI_Base::getNimbraTempDirectory();
    if (!ranges || !pMediaList) {
        log().debug("Error in ArMgrHX::getMediaListByAfileOffset(): An input pointer is NULL");
        return -1;
    }
    const MediaOptions options{getIncludeAgedDataOption(), getPreferMagneticOption(), getPreferAccessibleOption()};
    in.copyPrecedence = copyPrecedence;
    in.procedureOption = static_cast<int>(procedureOption);
    int count = 0;
    for (const TLocationInfo& range : *ranges) {
        const auto afileId = static_cast<unsigned long>(range.archFileId);
        const auto precedence = static_cast<unsigned long>(copyPrecedence);
        const auto quadrelId = static_cast<unsigned long>(range.quadrelId);
        const auto from = static_cast<long long>(range.fromOffset), to = static_cast<long long>(range.toOffset);
        // A to offset of 0 is open-ended, so [500, 0] passes, as does [100, 100], while [500, 100]
        // is refused.
        if (range.fromOffset > range.toOffset && range.toOffset != 0) {
            log().debug("Invalid offsets in ArMgrHX::getMediaListByAfileOffset() for archFile [%lu] copyPrec [%lu] "
                        "APP_Quadrel [%lu] offset [%lld, %lld]",
                        afileId, precedence, quadrelId, from, to);
            return -1;
        }
        in.archFileId = range.archFileId;
        in.quadrelId = range.quadrelId;
        in.fromOffset = range.fromOffset;
        in.toOffset = range.toOffset;
        // Set for repeated media too, so a range whose media are all listed already does not count
        // as a miss. Ids too wide for their columns give no row and end in -2.
        bool anyRow = false;
        std::string error;
        const int rc = forEachMediaRow(
            in, options,
            [&](const GetMediaListByAfileOffset_t& row) {
                anyRow = true;
                if (TMediaInfo* found = findMedium(*pMediaList, row, false)) {
                    // A known medium takes only the call's flags, not the range's. With flags 0x2
                    // and range flags 0x4, a new entry starts at 0x6, while an existing one just
                    // gains 0x2.
                    found->flags |= flags;
                    return;
                }
                pMediaList->push_back(mediaEntryOf(row, range.flags | flags));
                ++count;
            },
            error);
        if (rc != zk::db::DB_OK) {
            log().debug("Error in ArMgrHX::getMediaListByAfileOffset() for archFile [%lu] copyPrec [%lu] APP_Quadrel "
                        "[%lu] offset [%lld, %lld]: %d - %s",
                        afileId, precedence, quadrelId, from, to, rc, error.c_str());
            return -1;
        }
        if (!anyRow) {
            log().debug("Media was not fount in ArMgrHX::getMediaListByAfileOffset() for archFile [%lu] copyPrec [%lu] "
                        "APP_Quadrel [%lu] offset [%lld, %lld]",
                        afileId, precedence, quadrelId, from, to);
            return -2;
        }
    }
    return count;
}

int ArchiveManagerHX::getMediaListForAppIdByTime(uint64_t copyPrecedence, uint64_t appId, uint64_t startTime,
                                                 uint64_t endTime, int includeAgedData,
                                                 std::vector<TMediaInfo>* pMediaList, uint64_t flags) {
    const std::string directory = ZKPI_Base::getNimbraTempDirectory();
    if (!pMediaList) {
        log().Debug(kTagByTime, "Input pointer *pMediaList should not be NULL");
        return -1;
    }
    if (includeAgedData < 0) includeAgedData = getIncludeAgedDataOption();
    // The order matters: copy precedence first, then subclient, as setValues takes them below.
    const auto ids = amhx::columns32(copyPrecedence, appId);
    if (!ids) return 0;  // ids too wide for their inputs name no medium
    GetMediaListForAppIdByTime media(nullptr);
    media.SetAdminAccess();
    media.setIsolationType(amhx::kIsolationNoTran);
    // Times are 32-bit catalogue values.
    media.setValues((*ids)[0], (*ids)[1], static_cast<int>(startTime), static_cast<int>(endTime), includeAgedData,
                    directory.c_str());
    int count = 0;
    int state = 0;
    int rc;
    while ((rc = getNextRow(media, &state, -1, 0)) == zk::db::DB_OK) {
        const GetMediaListForAppIdByTime_t& row = *media.getDataPtr();
        const uint64_t mediaFlags = widened(row.r_mediaFlags);
        // Here the storage policy is part of the match, so one medium used by the same subclient
        // under two policies gets two entries.
        if (TMediaInfo* found = findMedium(*pMediaList, row, true)) {
            if (found->flags != mediaFlags) found->flags |= mediaFlags;
            continue;
        }
        // The row's own flags replace the caller's, which serve only when the row has none: row
        // 0x8 with flags 0x2 starts at 0x8, row 0 starts at 0x2. mediaEntryOf may still add bit 0.
        pMediaList->push_back(mediaEntryOf(row, mediaFlags != 0 ? mediaFlags : flags));
        ++count;
    }
    // Running out of rows is the normal end of the loop; any other code is a failed fetch, and the
    // count is then lost to the caller.
    if (rc == zk::db::DB_NO_DATA) return count;
    log().Debug(kTagByTime,
                "Failed to retrieve media list for copyPrec [%lu] appId [%lu] fromTime [%lu] toTime [%lu] Error: %d - %s",
                static_cast<unsigned long>(copyPrecedence), static_cast<unsigned long>(appId),
                static_cast<unsigned long>(startTime), static_cast<unsigned long>(endTime), rc, media.getErrorStr(rc));
    return -1;
}
