#pragma once
// The default backup copy (snap-to-tape) schedule of a storage policy, and
// operations on schedule tasks through the job manager.
class DBtran;
class EvDebug;

namespace amhx::retention {

// What a failed operation on a schedule task leaves as the caller's error code.
constexpr int kScheduleOpFailed = 0x23000507;

// The policy's default snap-to-tape schedule, read on tran (or outside any):
// 0 with its task id and flags, 100 without one (taskId 0), else the database
// result (logged).
int defaultSnapToTapeScheduleStatus(EvDebug& log, int archGroupId, int& taskId, bool& enabled, bool& isPlanAssociated,
                                    DBtran* tran);

// op: 1 enable, 2 disable, 3 delete (TMMsg::TaskOpType). 0, or
// kScheduleOpFailed when the request cannot be built, or the job manager's
// error (logged).
int performOpOnSchedule(EvDebug& log, int taskId, int op);

}  // namespace amhx::retention
