// The media that hold byte ranges of archive files: the ranges go to the
// database 20 at a time through one cursor, whose connection keeps them in a
// temporary table until the last call lists their media.
#include "catalog/access/RowList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/MediaListRecords.h"

using amhx::kStatusFailed;

namespace {
constexpr const char* kTag = "ArMgrHX::getMediaByAfileOffset";
constexpr const char* kSeparator = " UNION ALL\n";
constexpr int kInvalidRange = -1;
}  // namespace

int ArchiveManagerHX::getMediaByAfileOffset(GetMediaByAfileOffsetArgs_t* args, GetMediaByAfileOffsetRet_t* ret) {
    ArchFileMediaByOffsetCursor cursor(nullptr);
    // A negative setting is replaced in args itself, so every batch uses one value and the caller
    // can read it afterwards.
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    const std::vector<ArchFileOffset_t>& ranges = args->ranges;
    amhx::RowListCall call(kSeparator);
    // Shared by both loops and never reset, so each batch resumes where the last one stopped. No
    // ranges at all means no database call and a return of 0.
    size_t next = 0;
    while (next < ranges.size()) {
        for (; next < ranges.size() && !call.full(); ++next) {
            const ArchFileOffset_t& r = ranges[next];
            // Equal offsets pass. The check runs while a batch is filled, so batches before the
            // bad range have already been sent.
            if (r.toOffset < r.fromOffset) {
                log().Debug(kTag, "fromOffset [%lld] > toOffset [%lld] for archFileId [%d] quadrelId [%d] is invalid",
                            static_cast<long long>(r.fromOffset), static_cast<long long>(r.toOffset), r.archFileId,
                            r.quadrelId);
                return kInvalidRange;
            }
            call.add({r.archFileId, r.quadrelId, static_cast<long long>(r.fromOffset),
                      static_cast<long long>(r.toOffset)});
        }
        // Set for the batch that reaches the end: 45 ranges go as 20, 20 and 5 with flags 0, 0 and
        // 1, and 40 ranges go as 20 and 20 with 0 and 1.
        const int lastCall = next >= ranges.size() ? 1 : 0;
        cursor.setValues(call.firstCall(), call.text().c_str(), lastCall, args->selection, args->includeAgedData);
        int state = 0;
        int rc;
        while ((rc = getNextRow(cursor, &state, -1, 0)) == zk::db::DB_OK) ret->media.push_back(*cursor.getDataPtr());
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTag, "DB error: %s", cursor.getErrorStr(rc));
            return kStatusFailed;
        }
        // Must come after the rows are read and before refilling: if the call stayed full, the
        // inner loop would add nothing and next would never advance.
        call.sent();
    }
    return 0;
}
