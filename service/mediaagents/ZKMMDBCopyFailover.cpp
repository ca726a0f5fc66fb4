/*
 * Reads a copy's data paths from the MMDataPath table and picks among them, either by order alone
 * or by also checking whether each path's media agent is usable. The readers share one ordering,
 * so the active path, the fail-over list and the agent search agree on which path comes first.
 * Each non-static method clears the object's stored error on entry and records a new one when it
 * fails, so the stored error describes the latest call only.
 */
#include "service/mediaagents/ZKMMDBCopyFailover.h"

#include <memory>
#include <string>
#include <vector>

#include "Db/Tbl/MMDataPath.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMHost.h"
#include "platform/mm/ZKMMDBVolInfo.h"

namespace {
// The default data path first; among the others, the lowest id.
constexpr const char* kCandidateOrder = "(Flag & 1) DESC, DataPathId";

constexpr int kNoMediaAgent = 383;
constexpr int kPoweredOffState = 2;

// 0 when the media agent can take the copy's data, else why not.
int mediaAgentState(MMHostDB& hosts, int clientId, DBtran* tran)
{
    MMHost_t host;
    // The read is tested first, so host.enabled is looked at only once the row is filled. A failed
    // read gives the same 383 as a disabled host.
    if (hosts.getInfo(static_cast<unsigned long>(clientId), host, tran) != 0 || host.enabled == 0)
        return kNoMediaAgent;
    // Tested before the offline reason, so a host that is both powered off and offline reports
    // powered off.
    if (host.softState == kPoweredOffState)
        return ZKMMDBVolInfo::kPoweredOff;
    return host.offlineReason != 0 ? ZKMMDBVolInfo::kOffline : 0;
}
// The copy's data paths in fail-over order: 0, or the database's error with its text.
int readCandidates(int copyId, DBtran* tran, std::vector<MMDataPath_t>& paths, std::string& error)
{
    // With a transaction the read runs inside it and keeps its isolation; the isolation type is
    // set only when there is none.
    MMDataPath table(tran);
    if (tran == nullptr)
        table.setIsolationType(4);
    table.setWhere("CopyId = %d", copyId);
    table.setOrderBy(kCandidateOrder);
    int state = 0;
    int rc = 0;
    while ((rc = getNextRow(&table, &state, -1, 0)) == 0)
        paths.push_back(*table.getDataPtr());
    // 100 is the normal end of the rows, also when there were none. A copy without data paths
    // therefore gives 0 and an empty vector, which callers must test for themselves.
    if (rc == 100)
        return 0;
    error = table.getErrorStr(rc);
    return rc;
}
}  // namespace

int ZKMMDBCopyFailover::getActiveCandidate(int copyId, MMDataPath_t& rec, DBtran* tran)
{
    clearError();
    MMDataPath table(tran);
    if (tran == nullptr)
        table.setIsolationType(4);
    table.setWhere("CopyId = %d", copyId);
    table.setOrderBy(kCandidateOrder);
    // The limit relies on the ordering above. With paths 3 (Flag 0), 5 (Flag 1) and 9 (Flag 0) the
    // order is 5, 3, 9, so the row read is 5; without a default it would be 3.
    table.setTop(1);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("ZKMMDBCopyFailover::getActiveCandidate", "No data path read for copy [%d]: [%d] [%s]", copyId,
                      rc, table.getErrorStr(rc));
        return rc;
    }
    rec = *table.getDataPtr();
    return 0;
}

int ZKMMDBCopyFailover::getCopyFailoverList(int copyId, MMDataPath_t*& list, int& count)
{
    clearError();
    // Reset before the read so that the error and empty returns leave null and 0. The old pointer
    // is overwritten, not freed, so a list from an earlier call must go through deleteList first.
    list = nullptr;
    count = 0;
    std::vector<MMDataPath_t> paths;
    std::string error;
    if (const int rc = readCandidates(copyId, nullptr, paths, error)) {
        setError(rc, error);
        m_debug.Debug("ZKMMDBCopyFailover::getCopyFailoverList", "Failed to read the data paths of copy [%d]: [%d] [%s]",
                      copyId, rc, error.c_str());
        return rc;
    }
    if (paths.empty())
        return 0;
    auto array = std::make_unique<MMDataPath_t[]>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        array[i] = paths[i];
    count = static_cast<int>(paths.size());
    list = array.release();  // freed by deleteList
    return 0;
}

void ZKMMDBCopyFailover::deleteList(MMDataPath_t*& list)
{
    // Deleting null does nothing, so an empty list can be passed too, and clearing the caller's
    // pointer makes a repeated call harmless.
    delete[] list;
    list = nullptr;
}

int ZKMMDBCopyFailover::getPrefferedMediaAgent(int copyId, int, long long, int, int& drivePoolId, DBtran* tran, bool,
                                               int)
{
    clearError();
    std::vector<MMDataPath_t> paths;
    std::string error;
    if (const int rc = readCandidates(copyId, tran, paths, error)) {
        setError(rc, error);
        m_debug.Debug("ZKMMDBCopyFailover::getPrefferedMediaAgent", "Failed to read the data paths of copy [%d]: [%d] [%s]",
                      copyId, rc, error.c_str());
        return rc;
    }
    if (paths.empty()) {
        setError(100, "Copy [" + std::to_string(copyId) + "] has no data path");
        return 100;
    }
    MMHostDB hosts(m_debug);
    // Keeps the state of the first path in order, not the last one tried: if the first agent gives
    // 346 and the second 383, the result is 346. As every rejected path has a nonzero state, it
    // cannot still be 0 after the loop.
    int firstState = 0;
    for (const MMDataPath_t& path : paths) {
        const int pathState = mediaAgentState(hosts, path.HostClientId, tran);
        if (pathState == 0) {
            // The only place drivePoolId is written; on every other return the caller's value is
            // unchanged.
            drivePoolId = path.DrivePoolId;
            return 0;
        }
        if (firstState == 0)
            firstState = pathState;
        m_debug.Debug("ZKMMDBCopyFailover::getPrefferedMediaAgent",
                      "Media agent [%d] of data path [%d] of copy [%d] cannot be used [%d]; trying the next one",
                      path.HostClientId, path.DataPathId, copyId, pathState);
    }
    setError(firstState, "No media agent of copy [" + std::to_string(copyId) + "] can be used");
    return firstState;
}

int ZKMMDBCopyFailover::addCFCandidate(int copyId, int drivePoolId, int hostClientId, int flag, int spareGroupId,
                                       bool hardwareCompressed, DBtran* tran)
{
    clearError();
    MMDataPath table(tran);
    MMDataPath_t row{};
    row.CopyId = copyId;
    row.DrivePoolId = drivePoolId;
    row.HostClientId = hostClientId;
    // Stored as given, without touching the copy's other rows. If two paths carry bit 1, the one
    // with the lower DataPathId comes first.
    row.Flag = flag;
    row.SpareGroupId = spareGroupId;
    row.IsHardwareCompressed = hardwareCompressed ? 1 : 0;
    table.setValues(&row);
    const int rc = table.rowInsert(true);
    if (rc != 0) {
        setError(rc, table.getErrorStr(rc));
        m_debug.Debug("ZKMMDBCopyFailover::addCFCandidate", "Data path of copy [%d] not added: [%d] [%s]", copyId, rc,
                      table.getErrorStr(rc));
    }
    return rc;
}
