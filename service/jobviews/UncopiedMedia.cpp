// The media that hold data still to be copied: of a copy, as full records with
// the uncopied bytes per run of one media group or as bare media ids, and the
// source media of an auxiliary-copy job. Read outside any transaction.
#include <cstdint>
#include <vector>

#include "Db/Proc/archSourceMediaForAdminJob.h"
#include "Db/Proc/archUncopiedMedia.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/jobviews/UncopiedMediaRecords.h"

namespace {

constexpr int kFailed = -1;
constexpr const char* kUncopiedTag = "ArMgrHX::getUncopiedMedia";

template <class Row>
void fillElement(const Row& row, GetMediaListByJobCopyEl_t& el) {
    el.mediaId = row.o_mediaId;
    el.guiAttributes = row.o_guiAttributes;
    el.libraryId = row.o_libraryId;
    el.locationId = row.o_locationId;
    el.locationType = row.o_locationType;
    el.mediaGroupId = row.o_mediaGroupId;
    el.streamNumber = row.o_streamNum;
    el.copyId = row.o_copyId;
    el.uncopiedBytes = row.o_uncopiedBytes;
    el.uniqueId = row.o_uniqueId;
    el.barCode = row.o_barCode;
    el.libraryName = row.o_libraryName;
    el.location = row.o_location;
    el.policyName = row.o_policyName;
    el.copyName = row.o_copyName;
}

// The run of adjacent rows of one media group that the rows are in; a group
// that comes back after another starts a new run.
class MediaGroupRuns {
public:
    explicit MediaGroupRuns(GetUncopiedMediaListRet_t& ret) : m_ret(ret) {}

    // Appends the row's element, numbered within its run.
    template <class Row>
    void add(const Row& row) {
        if (row.o_mediaGroupId == m_group) {
            ++m_count;
        } else {
            close();
            m_group = row.o_mediaGroupId;
            m_count = 1;
            m_bytes = 0;
        }
        fillElement(row, m_last);
        m_last.seqInMediaGroup = m_count;
        m_ret.media.push_back(m_last);
        m_bytes += row.o_uncopiedBytes;
    }
    // The bytes of the current run, with the copy and stream of its last row;
    // a run of no media group (0 or less) has none.
    void close() {
        if (m_group > 0) m_ret.streamBytes.push_back({m_last.copyId, m_last.streamNumber, m_bytes});
    }

private:
    GetUncopiedMediaListRet_t& m_ret;
    GetMediaListByJobCopyEl_t m_last;
    int64_t m_group = 0;
    int64_t m_count = 0;
    int64_t m_bytes = 0;
};

// Every row of the procedure into ret: the fetch result that ended the rows,
// 100 when all were read. What was appended before a failure stays.
template <class Proc>
int appendMediaRuns(Proc& proc, GetUncopiedMediaListRet_t* ret) {
    proc.setIsolationType(amhx::kIsolationNoTran);
    MediaGroupRuns runs(*ret);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) runs.add(*proc.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) runs.close();
    return rc;
}

}  // namespace

// A policy or copy too wide for its column has no media: nothing is listed.
int ArchiveManagerHX::getUncopiedMedia(uint64_t archGroupId, uint64_t copyId, GetUncopiedMediaListRet_t* ret) {
    const auto ids = amhx::columns32(archGroupId, copyId);
    if (!ids) return 0;
    ArchUncopiedMedia proc(nullptr);
    proc.setValues((*ids)[0], (*ids)[1]);
    const int rc = appendMediaRuns(proc, ret);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug(kUncopiedTag, "Failed for archGroupId [%lu] copyId [%lu]. %s", static_cast<unsigned long>(archGroupId),
                static_cast<unsigned long>(copyId), proc.getErrorStr(rc));
    return kFailed;
}

int ArchiveManagerHX::getUncopiedMedia(uint64_t archGroupId, uint64_t copyId, std::vector<uint64_t>& mediaIds) {
    const auto ids = amhx::columns32(archGroupId, copyId);
    if (!ids) return 0;
    ArchUncopiedMedia proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues((*ids)[0], (*ids)[1]);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK)
        mediaIds.push_back(static_cast<uint64_t>(static_cast<int64_t>(proc.getDataPtr()->o_mediaId)));
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug(kUncopiedTag, "Failed for archGroupId [%lu] copyId [%lu]. %s", static_cast<unsigned long>(archGroupId),
                static_cast<unsigned long>(copyId), proc.getErrorStr(rc));
    return kFailed;
}

int ArchiveManagerHX::getSourceMediaForAdminJob(int archGroupId, int adminJobId, ZKJobType jobType,
                                                GetUncopiedMediaListRet_t* ret) {
    ArchSourceMediaForAdminJob proc(nullptr);
    proc.setValues(archGroupId, adminJobId, static_cast<int>(jobType));
    const int rc = appendMediaRuns(proc, ret);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getSourceMediaForAdminJob", "Failed for archGroupId [%d] adminJobId [%d] jobType [%d]. %s",
                archGroupId, adminJobId, static_cast<int>(jobType), proc.getErrorStr(rc));
    return kFailed;
}
