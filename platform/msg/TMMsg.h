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

namespace TMMsg {

// The options of a job, as the task manager keeps them serialised per job.
struct JobOption : VLMessageBase {
    static constexpr FieldId kBackupOptions{3, 3};      // a record of type (12, 375)
    static constexpr FieldId kDataOptions{25, 25};       //   in it, a record of type (12, 114)
    static constexpr FieldId kOperationType{13, 13};     //     in it, a 64-bit number
    JobOption() : VLMessageBase(12, 262) {}
};

}  // namespace TMMsg
