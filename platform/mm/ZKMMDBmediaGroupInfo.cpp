/*
 * Marks a job's reserved streams as in use or free, lists them, and records changes of scratch
 * pools. The stream methods work on MMResourceToJob, tied to MMResource by the reservation id
 * where copy and stream matter. getAllocatedStreams hands out an array that the caller owns and
 * must return through deleteList. Scratch pool changes reach no database: they gather in a list of
 * the process until takeScratchPoolChanges empties it.
 */
#include "platform/mm/ZKMMDBmediaGroupInfo.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {

using zk::db::DBValue;

// One statement, found through the job's reservations.
constexpr const char* kSetInUseSql =
    "UPDATE MMResourceToJob SET InUse = ?1 WHERE JobId_l = ?2 AND EXISTS (SELECT 1 FROM MMResource b"
    " WHERE b.ReservationId = MMResourceToJob.ReservationId AND b.CopyId = ?3 AND b.StreamId = ?4)";

// The second test on RCID keeps a call with 0 from touching every row that has no id above 0.
constexpr const char* kSetInUseByRCIDSql = "UPDATE MMResourceToJob SET InUse = ?1 WHERE RCID = ?2 AND RCID > 0";

// The job's next stream of the copy after a reservation, in reservation order.
constexpr const char* kNextStreamSql =
    "SELECT a.ReservationId, a.RCID, a.InUse, a.ClientTokenId, b.CopyId, b.StreamId, b.VolumeId, b.MediaId,"
    " b.DriveId, b.ClientId, b.DrivePoolId, b.MasterPoolId, b.MediaGroupId"
    " FROM MMResourceToJob a JOIN MMResource b ON b.ReservationId = a.ReservationId"
    " WHERE a.JobId_l = ?1 AND b.CopyId = ?2 AND (?3 < 0 OR a.InUse = ?3) AND a.ReservationId > ?4"
    " ORDER BY a.ReservationId LIMIT 1";

// Values are placed by position, so the select list of kNextStreamSql and the fields of
// MMResource_t must keep the same order.
MMResource_t toResource(const zk::db::DBRowValues& row) {
    const auto at = [&](size_t i) { return static_cast<int32_t>(zk::db::asInt64(row[i])); };
    return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11), at(12)};
}

}  // namespace

int ZKMMDBmediaGroupInfo::setStreamInUse(long long jobId, int copyId, int stream, bool inUse) {
    clearError();
    std::string error;
    int rc = zk::db::execStatement(nullptr, kSetInUseSql,
                                   {DBValue(inUse ? 1LL : 0LL), DBValue(jobId), DBValue(static_cast<long long>(copyId)),
                                    DBValue(static_cast<long long>(stream))},
                                   &error);
    // Freeing a stream that is not reserved leaves nothing to undo and counts as success. Marking
    // such a stream in use stays an error, since there is no reservation to carry the mark.
    if (rc == zk::db::DB_NO_DATA && !inUse) rc = zk::db::DB_OK;
    if (rc != zk::db::DB_OK)
        setError(rc, rc == zk::db::DB_NO_DATA ? "the job holds no reservation of stream " + std::to_string(stream) +
                                                    " of copy " + std::to_string(copyId)
                                              : error);
    return rc;
}

int ZKMMDBmediaGroupInfo::setStreamInUse(int RCID, bool inUse) {
    clearError();
    std::string error;
    int rc = zk::db::execStatement(nullptr, kSetInUseByRCIDSql,
                                   {DBValue(inUse ? 1LL : 0LL), DBValue(static_cast<long long>(RCID))}, &error);
    // As with the look-up by job, a missing row is an error only when the stream is to be put in
    // use.
    if (rc == zk::db::DB_NO_DATA && !inUse) rc = zk::db::DB_OK;
    if (rc != zk::db::DB_OK)
        setError(rc, rc == zk::db::DB_NO_DATA ? "no stream is reserved under RCID " + std::to_string(RCID) : error);
    return rc;
}

namespace {

// Shared by all objects, and set at the start of each listing, so it also shows the filter of a
// listing that failed.
std::atomic<int> lastFilter{0};

}  // namespace

int ZKMMDBmediaGroupInfo::lastInUseFilter() { return lastFilter; }

// Reads one reservation per query, each time asking for the lowest id above the last one seen.
// With reservations 4 and 9 the queries start after 0, 4 and 9, and the third finds nothing and
// ends the loop. A negative inUse turns the filter off; 0 or 1 must match the row's InUse.
int ZKMMDBmediaGroupInfo::getAllocatedStreams(long long jobId, int copyId, int inUse, MMResource_t*& list,
                                              int& count) {
    lastFilter = inUse;
    clearError();
    list = nullptr;
    count = 0;
    std::vector<MMResource_t> streams;
    int rc = zk::db::DB_OK;
    std::string error;
    // Starting after 0 means that only reservation ids above 0 are listed.
    for (long long after = 0;;) {
        zk::db::DBRowValues row;
        rc = zk::db::queryOneRow(nullptr, kNextStreamSql,
                                 {DBValue(jobId), DBValue(static_cast<long long>(copyId)),
                                  DBValue(static_cast<long long>(inUse)), DBValue(after)},
                                 row, &error);
        if (rc != zk::db::DB_OK) break;
        streams.push_back(toResource(row));
        // This step moves the loop on; without it the same row would come back for ever.
        after = streams.back().reservationId;
    }
    // Running out of rows is the normal end. Any other result discards the streams read so far,
    // and the caller keeps a null list and a count of 0.
    if (rc != zk::db::DB_NO_DATA) {
        setError(rc, error);
        return rc;
    }
    if (streams.empty()) return 0;
    // Allocated as an array because deleteList frees it with delete[].
    auto array = std::make_unique<MMResource_t[]>(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) array[i] = streams[i];
    count = static_cast<int>(streams.size());
    list = array.release();  // freed by deleteList
    return 0;
}

void ZKMMDBmediaGroupInfo::deleteList(MMResource_t*& list) {
    delete[] list;
    // Nulling the caller's pointer makes a second deleteList on it do nothing.
    list = nullptr;
}

namespace {

std::mutex scratchPoolMutex;
std::vector<ZKMMDBmediaGroupInfo::ScratchPoolChange> scratchPoolChanges;
std::atomic<bool> failScratchPoolChange{false};

}  // namespace

int ZKMMDBmediaGroupInfo::changeScratchPool(int copyId, int scratchPoolId, int option, DBtran*) {
    clearError();
    // Tested before the change is recorded, so a failed call leaves no entry in the list.
    if (failScratchPoolChange.exchange(false)) {
        setError(-1, "the scratch pool of copy " + std::to_string(copyId) + " could not be changed");
        return -1;
    }
    std::lock_guard<std::mutex> lock(scratchPoolMutex);
    scratchPoolChanges.push_back({copyId, scratchPoolId, option});
    return 0;
}

std::vector<ZKMMDBmediaGroupInfo::ScratchPoolChange> ZKMMDBmediaGroupInfo::takeScratchPoolChanges() {
    std::lock_guard<std::mutex> lock(scratchPoolMutex);
    // Copying out and emptying happen under one lock, so a change recorded meanwhile is neither
    // lost nor returned twice.
    return std::exchange(scratchPoolChanges, {});
}

void ZKMMDBmediaGroupInfo::failNextScratchPoolChange() { failScratchPoolChange = true; }
