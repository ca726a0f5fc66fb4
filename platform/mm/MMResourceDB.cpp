/*
 * Lists a job's reservations, all of them or those of one client token. Both public readers go
 * through readList, which fetches one row per query, gathers the rows in a vector and then copies
 * them to an array for the caller to free with DeleteList.
 */
#include "platform/mm/MMResourceDB.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"

namespace {

// One reservation after the one last read (the job's index, then its key),
// so a job's list is read a row at a time. ?3 is 1 when the token is tested.
constexpr const char* kNextSql =
    "SELECT a.ReservationId, COALESCE(b.CopyId, 0), COALESCE(b.StreamId, 0), a.RCID, COALESCE(b.MediaGroupId, 0),"
    " a.InUse, a.ClientTokenId FROM MMResourceToJob a LEFT JOIN MMResource b ON b.ReservationId = a.ReservationId"
    " WHERE a.JobId_l = ?1 AND a.ReservationId > ?2 AND (?3 = 0 OR a.ClientTokenId = ?4)"
    " ORDER BY a.ReservationId LIMIT 1";

// The first six columns match this array by position; the token is 64-bit and is read apart.
MMAllocatedStream_t entryOf(const zk::db::DBRowValues& row) {
    MMAllocatedStream_t e;
    int* numbers[] = {&e.reservationId, &e.copyId, &e.streamId, &e.rcid, &e.mediaGroupId, &e.inUse};
    for (size_t i = 0; i < std::size(numbers); ++i) *numbers[i] = static_cast<int>(zk::db::asInt64(row[i]));
    e.clientToken = zk::db::asInt64(row[6]);
    return e;
}

}  // namespace

int MMResourceDB::getAllocatedStreamsByClientToken(long long jobId, int, int, long long clientToken,
                                                   MMAllocatedStream_t*& list, int& count) {
    return readList(jobId, &clientToken, list, count);
}

int MMResourceDB::getListForAllocatedStreams(long long jobId, int, int, MMAllocatedStream_t*& list, int& count) {
    return readList(jobId, nullptr, list, count);
}

void MMResourceDB::DeleteList(MMAllocatedStream_t*& list) {
    delete[] list;
    list = nullptr;
}

// A null clientToken means no filter. The pointer keeps that case distinct from a token whose
// value is 0, which does filter.
int MMResourceDB::readList(long long jobId, const long long* clientToken, MMAllocatedStream_t*& list, int& count) {
    clearError();
    list = nullptr;
    count = 0;
    std::vector<MMAllocatedStream_t> entries;
    // The last id read is the cursor: for reservations 4 and 9 it goes 0, 4, 9, and the third
    // query finds nothing. Ids must be above 0 to be seen.
    long long after = 0;
    for (;;) {
        zk::db::DBRowValues row;
        std::string error;
        const int rc = zk::db::queryOneRow(
            nullptr, kNextSql,
            {jobId, after, clientToken ? 1LL : 0LL, clientToken ? *clientToken : 0LL}, row, &error);
        // No data is the normal end of the list, or an empty job, not an error.
        if (rc == zk::db::DB_NO_DATA) break;
        if (rc != zk::db::DB_OK) {
            setError(rc, error);
            m_debug.Debug("MMResourceDB", "Reservations of job [%lld] not read: [%d] [%s]", jobId, rc, error.c_str());
            // Rows already gathered are dropped, so the caller never gets a partial list.
            return rc;
        }
        entries.push_back(entryOf(row));
        after = entries.back().reservationId;
    }
    if (entries.empty()) return 0;
    // The unique_ptr owns the array until release hands it to the caller.
    auto array = std::make_unique<MMAllocatedStream_t[]>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) array[i] = entries[i];
    count = static_cast<int>(entries.size());
    list = array.release();  // freed by DeleteList
    return 0;
}
