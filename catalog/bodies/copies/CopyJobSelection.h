#pragma once
// What the job lists of a copy share. Their statements take the same numbered
// parameters: ?1 the copy, ?2 the aged selector (0 live jobs, 1 aged jobs, 2
// both), ?3 the level selector (1 full levels, 2 levels 2 and 256, else any),
// ?4 and ?5 the start-time window (each ignored unless positive), ?6 whether
// every client counts, ?7 the clients that do as a JSON array of ids. The job
// data statistics row (or job of the set) is named J.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::copyjobs {

constexpr const char* kAgedFilter =
    "((?2 = 0 AND (J.disabled & 256) = 0) OR (?2 = 1 AND (J.disabled & 256) <> 0) OR ?2 = 2)";

constexpr const char* kClientFilter =
    "(?6 > 0 OR J.appId IN (SELECT A.id FROM APP_Application A"
    " WHERE A.clientId IN (SELECT value FROM json_each(?7))))";

// Keeps the jobs whose backup and admin-job statistics both lie inside the
// window and level selection (a job without such a row is not held back by it).
constexpr const char* kWindowFilter =
    "NOT EXISTS (SELECT 1 FROM JMBkpStats B WHERE B.jobId = J.jobId AND B.quadrelId = J.quadrelId"
    " AND ((?4 > 0 AND B.servStartDate < ?4) OR (?5 > 0 AND B.servStartDate > ?5)"
    " OR (?3 = 1 AND B.bkpLevel NOT IN (1, 64, 128, 1024, 16384, 32768)) OR (?3 = 2 AND B.bkpLevel NOT IN (2, 256))))"
    " AND NOT EXISTS (SELECT 1 FROM JMAdminJobStatsTable AJ WHERE AJ.jobId = J.jobId AND AJ.quadrelId = J.quadrelId"
    " AND ((?4 > 0 AND AJ.servStart < ?4) OR (?5 > 0 AND AJ.servStart > ?5)"
    " OR (?3 = 1 AND AJ.ER_BkpLevel NOT IN (1, 64, 128, 1024, 16384, 32768))"
    " OR (?3 = 2 AND AJ.ER_BkpLevel NOT IN (2, 256))))";

// o_toBeCopied of the job views: with the switch ?8 set, 1 when another copy of
// the policy still waits for the job in a row in play, else 0.
constexpr const char* kWaitedForElsewhere =
    "CASE WHEN ?8 = 1 AND EXISTS (SELECT 1 FROM JMJobDataStats W WHERE W.jobId = J.jobId"
    " AND W.quadrelId = J.quadrelId AND W.archGrpId = J.archGrpId AND W.archGrpCopyId <> J.archGrpCopyId"
    " AND W.status IN (101, 102, 103) AND (W.disabled & 257) = 0) THEN 1 ELSE 0 END";

// Keeps the jobs with no row on the copy that is not complete there.
constexpr const char* kCompleteOnCopy =
    "NOT EXISTS (SELECT 1 FROM JMJobDataStats O WHERE O.archGrpCopyId = ?1 AND O.jobId = J.jobId"
    " AND O.quadrelId = J.quadrelId AND O.status <> 100)";

struct Selection {
    long long copy = 0;
    long long aged = 0;
    long long level = 0;
    long long timeBegin = 0;
    long long timeEnd = 0;
    bool allClients = true;
    std::string clientList;  // read only when allClients is false
};

// The selection that a side-list cursor takes as its inputs: copy, aged
// selector (when it has one), level selector, window begin and end, every
// client (when positive), client-list document.
Selection cursorSelection(const zk::db::ProcCall& call, bool withAgedInput);

// Runs a side-list cursor's statement over the selection of its inputs and
// yields its rows: 0, DB_BAD_CALL for an unreadable client list, or the
// statement's error.
int yieldCursorSelection(zk::db::ProcCall& call, const std::string& sql, bool withAgedInput);

// The parameters ?1 to ?7 of a selection, the clients read from the client-list
// document ("<ClientIdList><Client id=\"N\"/>...</ClientIdList>"): 0, or
// DB_BAD_CALL (error text set) for a text that is not such a document.
int selectionParams(zk::db::ProcCall& call, const Selection& selection, zk::db::DBRowValues& params);

}  // namespace archmgr::catalog::copyjobs
