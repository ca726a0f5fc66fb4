#pragma once
// The job manager's request to enable, disable or delete schedule tasks, and
// the task entity it names them by.
#include "platform/msg/VLMessageBase.h"

namespace TMMsg {

enum TaskOpType { TASK_OP_ENABLE = 1, TASK_OP_DISABLE = 2, TASK_OP_DELETE = 3 };

// Fields: (4, 4) the operation, (10, 10) the count of entities' kind (1),
// (3, 3) the list of task entities.
struct TaskOperationReq : VLMessageBase {
    TaskOperationReq() : VLMessageBase(12, 105) {}
};

}  // namespace TMMsg

namespace ZkEntities {

// Field (0, 0): the task id.
struct TaskEntity : VLMessageBase {
    TaskEntity() : VLMessageBase(18, 43) {}
};

}  // namespace ZkEntities
