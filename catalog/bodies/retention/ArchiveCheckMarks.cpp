// Bodies of the procedures that set the archive-check marks of jobs on a copy:
// SetArchCheckStatusByJob, SetArchCheckStatusByMedia,
// archSetToBeVerifiedJobsByTime and ArchCheckExpired.
//
// The marks of a job on a copy are the low eight bits of the archCheckStatus
// of its JMJobDataStats rows on that copy: 1 to be verified, 8 the last check
// expired (2 and 4 the other states the verification reports). A set call
// hands a bit and a mask: the stored value keeps what the mask keeps and gets
// the bit, so a mask of all but the low eight bits replaces the mark.
// archCheckEndTime, the end of the job's last check on the copy, is written
// by the verification outside these bodies; 0 means never checked.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr long long kToBeVerified = 1;
constexpr long long kMarkMode = 1;
constexpr long long kResetMode = 2;

constexpr const char* kMarkJobSql =
    "UPDATE JMJobDataStats SET archCheckStatus = (archCheckStatus & ?) | ?"
    " WHERE jobId = ? AND quadrelId = ? AND archGrpCopyId = ?";

// The jobs of the copy that have a chunk on a volume of the medium.
constexpr const char* kMarkMediaSql =
    "UPDATE JMJobDataStats SET archCheckStatus = (archCheckStatus & ?) | ?"
    " WHERE archGrpCopyId = ? AND archGrpId = ? AND (jobId, quadrelId) IN ("
    "SELECT M.jobId, M.quadrelId FROM MMVolume V"
    " JOIN archChunk C ON C.volumeId = V.VolumeId"
    " JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId"
    " WHERE V.MediaId = ? AND M.archCopyId = ?)";

// The jobs whose data is on the copy and whose backup started in the window
// [from, till] (till 2147483647: no end). Unless every job is asked for, jobs
// already checked on the copy keep their marks: a change of the copy's
// settings does not undo checks that were done.
const std::string kWindow =
    " WHERE archGrpCopyId = ? AND archGrpId = ? AND status = 100 AND (? <> 0 OR archCheckEndTime = 0)"
    " AND EXISTS (SELECT 1 FROM JMBkpStats B WHERE B.jobId = JMJobDataStats.jobId"
    " AND B.quadrelId = JMJobDataStats.quadrelId AND B.servStartDate >= ?"
    " AND (? = 2147483647 OR B.servStartDate <= ?))";
const std::string kMarkWindowSql = "UPDATE JMJobDataStats SET archCheckStatus = (archCheckStatus & -256) | 1" + kWindow;
const std::string kResetWindowSql = "UPDATE JMJobDataStats SET archCheckStatus = archCheckStatus & -2" + kWindow;

// Jobs on the copy whose last check ended before the cut-off get the expired
// bit beside their other marks; jobs never checked are left to the
// to-be-verified marks.
constexpr const char* kExpireSql =
    "UPDATE JMJobDataStats SET archCheckStatus = archCheckStatus | 8"
    " WHERE archGrpCopyId = ? AND status = 100 AND archCheckEndTime > 0 AND archCheckEndTime < ?";

// Inputs: job id, quadrel id, copy id, state (not read: the bit stands for
// it), bit, mask. Output: o_retVal 0; o_opStatus 1 when the call marked the
// job to be verified on the copy (it has rows there), else 0.
int setArchCheckStatusByJobBody(ProcCall& call) {
    const long long bit = call.intInput(4);
    const int rc = call.exec(kMarkJobSql, {call.input(5), bit, call.input(0), call.input(1), call.input(2)});
    if (rc != DB_OK) return rc;
    const bool picked = bit == kToBeVerified && call.changes() > 0;
    call.yield({0LL, picked ? 1LL : 0LL});
    return DB_OK;
}

// Inputs: media id, bit, mask, storage policy id, copy id. Output: retVal 0.
int setArchCheckStatusByMediaBody(ProcCall& call) {
    const int rc = call.exec(kMarkMediaSql, {call.input(2), call.input(1), call.input(4), call.input(3),
                                             call.input(0), call.input(4)});
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

// Inputs: storage policy id, copy id, from time, till time, mode (1 set, 2
// reset the to-be-verified mark; any other changes nothing), every job (see
// kWindow). Output: r_rowCount, the job copies changed.
int archSetToBeVerifiedJobsByTimeBody(ProcCall& call) {
    const long long mode = call.intInput(4);
    if (mode != kMarkMode && mode != kResetMode) {
        call.yield({0LL});
        return DB_OK;
    }
    const long long till = call.intInput(3);
    const int rc = call.exec(mode == kMarkMode ? kMarkWindowSql : kResetWindowSql,
                             {call.input(1), call.input(0), call.input(5), call.input(2), till, till});
    if (rc != DB_OK) return rc;
    call.yield({call.changes()});
    return DB_OK;
}

// Inputs: copy id, cut-off time. Output: retVal 0.
int archCheckExpiredBody(ProcCall& call) {
    const int rc = call.exec(kExpireSql, {call.input(0), call.input(1)});
    if (rc != DB_OK) return rc;
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar byJob("SetArchCheckStatusByJob", &setArchCheckStatusByJobBody, {kMarkJobSql});
const ProcRegistrar byMedia("SetArchCheckStatusByMedia", &setArchCheckStatusByMediaBody, {kMarkMediaSql});
const ProcRegistrar byTime("archSetToBeVerifiedJobsByTime", &archSetToBeVerifiedJobsByTimeBody,
                           {kMarkWindowSql, kResetWindowSql});
const ProcRegistrar expired("ArchCheckExpired", &archCheckExpiredBody, {kExpireSql});

}  // namespace
}  // namespace archmgr::catalog
