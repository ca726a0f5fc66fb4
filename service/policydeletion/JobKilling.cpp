// Kills running jobs through the job controller of the central server and
// waits until they have left the job table: a kill, a look after 10 seconds,
// then a force kill and up to 12 more looks 10 seconds apart. The list is
// read as job ids before anything is sent, and the job table is queried with
// those numbers, never with the caller's text.
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "Db/Tbl/JMJobInfo.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/DecimalList.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/ZKJobCtrlGUIAPI.h"
#include "platform/seams/Seams.h"
#include "platform/settings/ZKPI_Hubrix.h"

namespace {

constexpr const char* kTag = "killJobs";
constexpr uint64_t kPauseMillis = 10000;
constexpr int kLooksAfterForceKill = 12;
constexpr int kGiveUp = -1;

// The job ids of a list of decimal ids separated by commas, or nothing when
// an item is not one.
std::optional<std::vector<int>> parseJobIds(const std::string& list) {
    auto numbers = archmgr::catalog::parseDecimalList(list);
    if (!numbers) return std::nullopt;
    std::vector<int> ids;
    for (long long number : *numbers) {
        if (number <= 0 || number > INT_MAX) return std::nullopt;
        ids.push_back(static_cast<int>(number));
    }
    return ids;
}

std::string joined(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// After a pause: 0 when a job of the list is still in the job table, 100
// when none is, or the database code.
int lookAfterPause(const std::string& idList) {
    zk::seams::sleepMillis(kPauseMillis);
    JMJobInfo jobs(nullptr);
    amhx::readOutsideTran(jobs, nullptr);
    jobs.setWhere("jobId IN (%s)", idList.c_str());
    jobs.setTop(1);
    return getOneRow(jobs, false, -1, 0);
}

void addJobs(ZKJobCtrlGUIAPI& controller, const std::vector<int>& ids) {
    for (int id : ids) controller.add(id);
}

}  // namespace

int ArchiveManagerHX::killJobs(const std::string& jobIds, const std::string& reason) {
    if (jobIds.empty()) return 0;
    const auto ids = parseJobIds(jobIds);
    if (!ids) {
        log().Debug(kTag, "Job list [%s] holds an item that is not a job id: nothing killed", jobIds.c_str());
        return kGiveUp;
    }
    ZKJobCtrlGUIAPI controller;
    if (!controller.init(ZKPI_Hubrix().getHubrixHostName())) {
        log().Debug(kTag, "Failed to initialize job controller object, So unable to suspend the running jobs");
        return kGiveUp;
    }
    addJobs(controller, *ids);
    controller.setUserEntredFailureReason(reason);
    if (!controller.kill(0)) {
        log().Debug(kTag, "Unable to send kill request running jobs");
        return kGiveUp;
    }
    const std::string idList = joined(*ids);
    if (lookAfterPause(idList) == zk::db::DB_NO_DATA) return 0;

    addJobs(controller, *ids);
    if (!controller.forceKill(0)) {
        log().Debug(kTag, "Unable to send force kill request running jobs");
        return kGiveUp;
    }
    for (int look = 0; look < kLooksAfterForceKill; ++look) {
        const int rc = lookAfterPause(idList);
        if (rc == zk::db::DB_NO_DATA) return 0;
        if (rc != zk::db::DB_OK) return kGiveUp;
    }
    log().Debug(kTag, "Unable to kill running jobs within 2 mins. Please kill following jobs[%s] and retry operation",
                jobIds.c_str());
    return kGiveUp;
}
