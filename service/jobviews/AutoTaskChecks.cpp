// Whether an automatic auxiliary-copy or dedup-database verification task has
// work now. The hourly to-be-copied pass runs first so that the task's
// procedure sees current marks; the procedure decides per copy, and each code
// other than 0 becomes the event id of the reason there is no work.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "Db/Proc/archAutoCopyTaskToBeRun.h"
#include "Db/Proc/archAutoCopyTaskToBeRunEx.h"
#include "Db/Proc/archAutoDDBVerifyTaskToBeRunEx.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/prune/AuxCopyPruneManager.h"
#include "service/jobviews/TaskCheckRecords.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr const char* kCopyTag = "ArMgrHX::doesAutoCopyTaskNeedToBeRun";
constexpr const char* kVerifyTag = "ArMgrHX::doesAutoDDBVerifyTaskNeedToBeRun";

enum class CodeLog { None, Error, Unexpected };

// How a check treats the procedure's codes: those it logs as errors, those it
// takes quietly, and what it does with any other.
struct CodeTable {
    std::initializer_list<int> logged;
    std::initializer_list<int> quiet;
    CodeLog other;
};

constexpr std::initializer_list<int> kCopyLogged = {8, 12, 13, 14, 15};
constexpr std::initializer_list<int> kCopyQuiet = {9, 16, 26, 27, 31, 37, 38};
const CodeTable kSingleCodes{kCopyLogged, kCopyQuiet, CodeLog::None};
const CodeTable kListCodes{kCopyLogged, kCopyQuiet, CodeLog::Unexpected};
const CodeTable kVerifyCodes{{}, {26, 27, 38, 163, 164, 165, 232, 233, 234}, CodeLog::Unexpected};

bool listed(std::initializer_list<int> codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// 0 for a copy with work, else the event id of the code, logged as the table says.
int eventOfCode(EvDebug& log, const char* tag, const CodeTable& table, int code, int task) {
    if (code == 0) return 0;
    const CodeLog kind = listed(table.logged, code) ? CodeLog::Error
                         : listed(table.quiet, code) ? CodeLog::None
                                                     : table.other;
    if (kind == CodeLog::Error) {
        char text[kErrorTextSize];
        ArchBaseError::getEventText(code, text, kErrorTextSize, 0);
        log.DebugLvl(tag, kDebugNotable, "Error: %s", text);
    } else if (kind == CodeLog::Unexpected) {
        log.Error(tag, "Unexpected error code [%d] for task [%d].", code, task);
    }
    return ArchBaseError::getEventID(code);
}

int failedFetch(EvDebug& log, const char* tag, DBtable& proc, int rc) {
    log.Debug(tag, "%s", proc.getErrorStr(rc));
    return ArchBaseError::getEventID(amhx::kStatusFailed);
}

// The task as the procedures take it, or nothing (logged) for an id too wide
// to name one: never the task of its low half.
std::optional<int> taskOf(EvDebug& log, const char* tag, int64_t taskId) {
    const std::optional<int> task = amhx::column32(static_cast<uint64_t>(taskId));
    if (!task) log.Debug(tag, "Task id [%lld] names no task.", static_cast<long long>(taskId));
    return task;
}

// Brings the to-be-copied marks up to date, then binds the task and the
// current time, rounded down to the minute, to the procedure.
template <class Proc>
void startCheck(Proc& proc, int task) {
    AuxCopyPruneManager pruneManager;
    const int64_t now = amhx::retention::localMinuteStart(zk::seams::nowSeconds());
    pruneManager.updateLastFullOfPeriod(now);  // at most once an hour; it logs its own failures
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(task, static_cast<int>(now));
}

// Appends one entry per row of the started procedure: 0 at the end of the
// rows, else the event id of the database error.
template <class Proc, class Entry, class MakeEntry>
int collect(EvDebug& log, const char* tag, Proc& proc, const CodeTable& codes, int task, std::vector<Entry>& copies,
            MakeEntry makeEntry) {
    const auto& row = *proc.getDataPtr();
    int fetched = 0;
    int rc = DB_OK;
    while ((rc = getNextRow(proc, &fetched, -1, 0)) == DB_OK)
        copies.push_back(makeEntry(row, eventOfCode(log, tag, codes, row.o_errorCode, task)));
    return rc == DB_NO_DATA ? 0 : failedFetch(log, tag, proc, rc);
}

}  // namespace

int ArchiveManagerHX::doesAutoCopyTaskNeedToBeRun(int64_t taskId, int& archGroupId, int& archCopyId,
                                                  bool& needToRun) {
    needToRun = false;
    EvDebug& debug = log();
    const std::optional<int> task = taskOf(debug, kCopyTag, taskId);
    if (!task) return ArchBaseError::getEventID(amhx::kStatusBadCopy);
    ArchAutoCopyTaskToBeRun proc(nullptr);
    startCheck(proc, *task);
    const ArchAutoCopyTaskToBeRun_t& row = *proc.getDataPtr();
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA) return failedFetch(debug, kCopyTag, proc, rc);
    // Without a row nothing stands in the way of the task.
    const int code = rc == DB_OK ? row.o_errorCode : 0;
    if (rc == DB_OK) {
        archGroupId = row.o_archGrpId;
        archCopyId = row.o_archGrpCopyId;
    }
    if (code == 0) needToRun = true;
    return eventOfCode(debug, kCopyTag, kSingleCodes, code, *task);
}

int ArchiveManagerHX::doesAutoCopyTaskNeedToBeRun(int64_t taskId, std::vector<DoesAutoCopyTaskNeedToBeRunHXRet_t>& copies) {
    EvDebug& debug = log();
    const std::optional<int> task = taskOf(debug, kCopyTag, taskId);
    if (!task) return 0;
    ArchAutoCopyTaskToBeRunEx proc(nullptr);
    startCheck(proc, *task);
    return collect(debug, kCopyTag, proc, kListCodes, *task, copies,
                   [](const ArchAutoCopyTaskToBeRunEx_t& row, int eventId) {
                       return DoesAutoCopyTaskNeedToBeRunHXRet_t{row.o_archGrpId, row.o_archGrpCopyId, eventId};
                   });
}

int ArchiveManagerHX::doesAutoDDBVerifyTaskNeedToBeRun(int64_t taskId,
                                                       std::vector<DoesAutoDDBVerifyTaskNeedToBeRunHXRet_t>& copies) {
    // This check always writes to the object's own log, also while serving a request.
    const std::optional<int> task = taskOf(m_event, kVerifyTag, taskId);
    if (!task) return 0;
    ArchAutoDDBVerifyTaskToBeRunEx proc(nullptr);
    startCheck(proc, *task);
    return collect(m_event, kVerifyTag, proc, kVerifyCodes, *task, copies,
                   [](const ArchAutoDDBVerifyTaskToBeRunEx_t& row, int eventId) {
                       return DoesAutoDDBVerifyTaskNeedToBeRunHXRet_t{row.o_archGrpId, row.o_archGrpCopyId,
                                                                       row.o_sidbStoreIdId, eventId};
                   });
}
