/*
 * Reads a policy's default snap-to-tape schedule through one catalogue procedure and sends single
 * operations on a schedule task to the job manager. The task id that the read hands out is what
 * the operation takes, and it is 0 whenever there is no schedule to act on. Both functions return
 * 0 on success and log the failures they meet in the database, the request or the job manager.
 */
#include "retention/materialize/DefaultBackupCopySchedule.h"

#include <memory>
#include <string>
#include <vector>

#include "Db/Proc/archGetBackupCopyScheduleInfo.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/EvDebug.h"
#include "platform/msg/TaskOperationReq.h"

namespace amhx::retention {
namespace {
constexpr int kTaskRequestCaller = 0x0CD9CBFC;
constexpr unsigned long kTaskRequestUser = 1;
constexpr int kTaskRequestKind = 2;
constexpr VLMessageBase::FieldId kOperation{4, 4};
constexpr VLMessageBase::FieldId kEntityKind{10, 10};
constexpr VLMessageBase::FieldId kTaskEntities{3, 3};
constexpr VLMessageBase::FieldId kTaskId{0, 0};
}  // namespace

int defaultSnapToTapeScheduleStatus(EvDebug& log, int archGroupId, int& taskId, bool& enabled, bool& isPlanAssociated,
                                    DBtran* tran) {
    // Cleared before the read, so a database error leaves 0 here, while enabled and
    // isPlanAssociated keep the caller's values.
    taskId = 0;
    ArchGetBackupCopyScheduleInfo schedule(tran);
    amhx::readOutsideTran(schedule, tran);
    schedule.setValues(archGroupId);
    const int rc = getOneRow(schedule, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log.Debug("GetDefaultSnapToTapeScheduleStatus",
                  "ArMgrHX::GetDefaultSnapToTapeScheduleStatus: DB error[%d] for archGroupId[%d]", rc, archGroupId);
        return rc;
    }
    const ArchGetBackupCopyScheduleInfo_t& row = *schedule.getDataPtr();
    taskId = row.o_taskId;
    enabled = row.o_enabled == 1;
    isPlanAssociated = row.o_isPlanAssociated == 1;
    // A row without a positive task id counts as no schedule and gives 100, although both flags
    // have by then been set from that row.
    return taskId > 0 ? 0 : zk::db::DB_NO_DATA;
}

int performOpOnSchedule(EvDebug& log, int taskId, int op) {
    constexpr const char* kTag = "PerformOpOnSchedule";
    TMMsg::TaskOperationReq request;
    request.setNumber(kOperation, op);
    request.setNumber(kEntityKind, 1);
    auto entity = std::make_unique<ZkEntities::TaskEntity>();
    entity->setNumber(kTaskId, static_cast<long long>(taskId));
    // The list takes over the entity, so its task id has to be set before this move.
    request.addToList(kTaskEntities, std::move(entity));

    std::string text;
    if (int rc = request.serialize(text); rc != 0) {
        log.Debug(kTag, "Error: Failed to to serialize TMMsg::TaskOperationReq. ErrorCode [%d].", rc);
        // The serializer's own code goes only to the log; the caller gets the fixed code instead.
        return kScheduleOpFailed;
    }
    EvTask task(0, 0, nullptr, false);
    std::vector<long long> jobIds;
    int out = 0;
    std::string answer;
    const int rc = task.TaskRequest(text, jobIds, out, kTaskRequestUser, answer, kTaskRequestCaller, 0,
                                    kTaskRequestKind, false, false);
    if (rc != 0) log.Debug(kTag, "Error [%d] in performing Op [%d] on taskId [%d]", rc, op, taskId);
    return rc;
}

}  // namespace amhx::retention
