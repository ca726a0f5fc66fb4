#pragma once
// The job manager's task-request records that the archive manager builds.
#include "platform/msg/VLMessageBase.h"

namespace TMMsg {

struct CreateTaskReq : VLMessageBase {
    CreateTaskReq() : VLMessageBase(12, 175) {}
};

struct SubTaskInfo : VLMessageBase {
    SubTaskInfo() : VLMessageBase(12, 183) {}
};

}  // namespace TMMsg

namespace ZkEntities {

struct GenericEntity : VLMessageBase {
    GenericEntity() : VLMessageBase(18, 46) {}
};

}  // namespace ZkEntities
