// The physical size of the Exchange archive files that a restore between two
// times reads.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/restorechains/ChainReads.h"
#include "service/restorechains/RestoreChainMsgs.h"

using namespace amhx::restorechains;

namespace {
constexpr const char* kTag = "AMHX::getExchangeBackupSize";

// Without an earliest time the restore reads back to the newest full job: the
// first full row names that job, and a full of any other job ends the walk
// uncounted; every row before it counts, of any level.
class SizeWalk {
public:
    explicit SizeWalk(bool toNewestFull) : m_toNewestFull(toNewestFull) {}

    bool add(const ArchFileByTimeForE2K_t& row) {
        if (m_toNewestFull && row.r_backupLevel == kFullBackup) {
            if (!m_fullJobFound) {
                m_fullJobFound = true;
                m_jobId = row.r_jobId;
                m_quadrelId = row.r_quadrelId;
            } else if (row.r_jobId != m_jobId || row.r_quadrelId != m_quadrelId) {
                return false;
            }
        }
        m_total += row.r_physicalSize;
        return true;
    }
    int64_t total() const { return m_total; }

private:
    bool m_toNewestFull;
    bool m_fullJobFound = false;
    int m_jobId = 0;
    int m_quadrelId = 0;
    int64_t m_total = 0;
};
}  // namespace

int ArchiveManagerHX::getExchangeBackupSize(ZKA_GetBackupSizeReq_t* req) {
    openEndedDates(req->afterDate, req->beforeDate);
    ExchangeQuery query{.appId = req->appId,
                        .name = textOrEmpty(req->archFileName),
                        .afterDate = req->afterDate,
                        .beforeDate = req->beforeDate,
                        .copyPrecedence = req->copyPrecedence,
                        .includeAgedData = getIncludeAgedDataOption()};
    SizeWalk walk(req->afterDate == 0);
    const int rc = readExchangeRows(*this, kTag, query, [&](const ArchFileByTimeForE2K_t& row) { return walk.add(row); });
    ZKA_GetBackupSizeResp_t reply;
    reply.backupSize = walk.total();
    reply.status = rc != 0 ? amhx::kStatusFailed : amhx::kStatusSuccess;
    if (rc == 0 && diagnosticLogging > 0)
        log().Debug(kTag,
                    "Got backupSize [%lld] for appId [%lu] archFileName [%s] afterDate [%lu] beforeDate [%lu] "
                    "copyPrecedence [%lu] includeAgedData [%d]",
                    static_cast<long long>(reply.backupSize), req->appId, query.name,
                    static_cast<uint64_t>(req->afterDate), static_cast<uint64_t>(req->beforeDate),
                    static_cast<uint64_t>(req->copyPrecedence), query.includeAgedData);
    sendReply(0x0D0000A8, &reply, sizeof(reply));
    return static_cast<int>(reply.status);
}
