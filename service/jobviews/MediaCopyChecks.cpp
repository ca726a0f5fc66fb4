// Whether a medium still holds jobs that a copy fed from the medium's copy has
// to receive, and whether it holds jobs under extended retention. Read outside
// any transaction; the out flag changes only on success.
#include <cstdint>

#include "Db/Cursor/archExtendedJobInMedia.h"
#include "Db/Cursor/archMediaHasUncopiedJob.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace {
constexpr int kFailed = -1;
constexpr const char* kUncopiedTag = "ArMgrHX::hasUncopiedJobsInMedia";
}  // namespace

int ArchiveManagerHX::hasUncopiedJobsInMedia(uint64_t mediaId, bool& out) {
    if (mediaId == 0) {
        log().Debug(kUncopiedTag, "Invalid input media ID [%lu].", static_cast<unsigned long>(mediaId));
        return kFailed;
    }
    // A medium too wide for its column holds no jobs: as one that does not exist.
    const auto medium = amhx::column32(mediaId);
    if (!medium) {
        out = false;
        return 0;
    }
    ArchMediaHasUncopiedJob cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues(*medium);
    int state = 0;
    const int rc = getNextRow(cursor, &state, -1, 0);
    if (rc != zk::db::DB_OK || cursor.getDataPtr()->retErr != 0) {
        log().Debug(kUncopiedTag, "Error retrieving Uncopied Jobs for media [%lu]",
                    static_cast<unsigned long>(mediaId));
        return kFailed;
    }
    out = cursor.getDataPtr()->retVal == 1;
    return 0;
}

int ArchiveManagerHX::checkExtendedJobInMedia(int mediaId, bool& out) {
    out = false;
    ArchExtendedJobInMedia cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues(mediaId);
    int state = 0;
    const int rc = getNextRow(cursor, &state, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("", "ArMgrHX::checkExtendedJobInMedia(): %s", cursor.getErrorStr(rc));
        return rc;
    }
    out = cursor.getDataPtr()->o_numExtendedJob > 0;
    return 0;
}
