/*
 * Reads MMHost rows by client id, one single-row query per call, for the host record, the online
 * test and the media agent record. Each reader clears the error state first and stores the
 * database result when the query fails. Output records are written only after the query succeeds,
 * so a failed read leaves them as they were. Two readers return the database result itself, while
 * getMediaAgentInfo returns -1 and leaves the reason to getErrorCode.
 */
#include "platform/mm/MMHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMMediaAgentInfo.h"

// Pairs with the new[] in getInfo. Copying is deleted in the header, so one record owns the name.
MMHost_t::~MMHost_t() {
    delete[] clientName;
    clientName = nullptr;
}

int MMHostDB::getInfo(unsigned long clientId, MMHost_t& rec, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran,
                                       "SELECT H.ClientId, H.MMHostType, H.MMHostSoftState, H.MMHostEnabled,"
                                       " H.OfflineReason, H.Attribute, H.ScanIntervalInSec, H.MaxReservations,"
                                       " COALESCE(C.name, '') FROM MMHost H LEFT JOIN APP_Client C ON C.id = H.ClientId"
                                       " WHERE H.ClientId = ?",
                                       {static_cast<long long>(clientId)}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no host record" : error);
        m_debug.Debug("MMHostDB::getInfo", "No host record read for client [%lu]: [%d]", clientId, rc);
        return rc;
    }
    // These targets follow the order of the SELECT's first five columns, so a change to either
    // must be made to both. The attribute is 64-bit and cannot join this int32_t array, hence its
    // separate read from row[5].
    int32_t* numbers[] = {&rec.clientId, &rec.hostType, &rec.softState, &rec.enabled, &rec.offlineReason};
    for (size_t i = 0; i < std::size(numbers); ++i) *numbers[i] = static_cast<int32_t>(zk::db::asInt64(row[i]));
    rec.attribute = zk::db::asInt64(row[5]);
    rec.scanIntervalInSec = static_cast<int32_t>(zk::db::asInt64(row[6]));
    rec.maxReservations = static_cast<int32_t>(zk::db::asInt64(row[7]));
    const std::string name = zk::db::asText(row[8]);
    // Releasing the earlier name lets one record be filled repeatedly without a leak; on a new
    // record the pointer is null and delete[] does nothing. The extra byte holds the terminator,
    // so "abc" takes four.
    delete[] rec.clientName;
    rec.clientName = new char[name.size() + 1];
    std::memcpy(rec.clientName, name.c_str(), name.size() + 1);
    return 0;
}

int MMHostDB::isHostOnline(int clientId, bool& isOnline) {
    clearError();
    // Set before the query so that a failed read reports the host as not online.
    isOnline = false;
    zk::db::DBRowValues row;
    std::string error;
    // The database evaluates the whole condition: an enabled host with offline reason 0 but soft
    // state 2 yields 0.
    const int rc = zk::db::queryOneRow(nullptr,
                                       "SELECT MMHostEnabled <> 0 AND OfflineReason = 0 AND MMHostSoftState <> 2"
                                       " FROM MMHost WHERE ClientId = ?",
                                       {static_cast<long long>(clientId)}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no host record" : error);
        return rc;
    }
    isOnline = zk::db::asInt64(row[0]) != 0;
    return 0;
}

int MMHostDB::getMediaAgentInfo(const char*, int clientId, MMGetMediaAgentInfo_t& rec, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    // FirstPath picks the client's lowest IdxAccessPathId: with paths 5 and 9 the count is 2 and
    // the cache comes from path 5. A host without paths still gives a row, with count 0, cache id
    // 0 and an empty name, because the path data sits in subqueries under COALESCE.
    const int rc = zk::db::queryOneRow(
        tran,
        "WITH FirstPath(IdxCacheId) AS (SELECT IdxCacheId FROM IdxAccessPath WHERE ClientId = ?1"
        "  ORDER BY IdxAccessPathId LIMIT 1) "
        "SELECT H.ClientId, H.MMHostType, COALESCE(C.name, ''),"
        " (SELECT COUNT(*) FROM IdxAccessPath WHERE ClientId = ?1),"
        " COALESCE((SELECT IdxCacheId FROM FirstPath), 0),"
        " COALESCE((SELECT IC.IdxCacheName FROM IdxCache IC JOIN FirstPath F ON F.IdxCacheId = IC.IdxCacheId), '') "
        "FROM MMHost H LEFT JOIN APP_Client C ON C.id = H.ClientId WHERE H.ClientId = ?1",
        {static_cast<long long>(clientId)}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no host record" : error);
        m_debug.Debug("MMHostDB::getMediaAgentInfo", "No media agent record read for client [%d]: [%d]", clientId, rc);
        return -1;
    }
    const auto copyText = [](char* into, size_t size, const std::string& text) {
        // Text longer than size - 1 characters is cut and still terminated, so the 256-byte fields
        // hold at most 255.
        std::snprintf(into, size, "%s", text.c_str());
    };
    rec.hostClientId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    rec.field6 = static_cast<int32_t>(zk::db::asInt64(row[1]));
    copyText(rec.field10, sizeof rec.field10, zk::db::asText(row[2]));
    rec.numIdxAccessPaths = static_cast<int32_t>(zk::db::asInt64(row[3]));
    rec.field13 = static_cast<int32_t>(zk::db::asInt64(row[4]));
    copyText(rec.field11, sizeof rec.field11, zk::db::asText(row[5]));
    return 0;
}
