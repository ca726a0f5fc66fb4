#pragma once
// The job manager's progress records of a secondary-copy job. The catalogue's
// progress procedure writes an ArchDataInfo in the XML form of VLMessageBase;
// records read back from XML are plain VLMessageBase records of these types:
// read them by the field ids below.
#include "platform/msg/VLMessageBase.h"

namespace JobManager {

// A copy named by its id (0 in both places of the entry of the whole job).
struct ArchCopyRef : VLMessageBase {
    static constexpr FieldId kId{1, 1};
    ArchCopyRef() : VLMessageBase(18, 23) {}
};

// The data of one source and destination copy pair.
struct ArchCopyInfo : VLMessageBase {
    static constexpr FieldId kSourceCopy{1, 1};  // ArchCopyRef
    static constexpr FieldId kDataProcessed{1, 2};
    static constexpr FieldId kDataToBeProcessed{1, 3};
    static constexpr FieldId kDestinationCopy{1, 4};  // ArchCopyRef
    static constexpr FieldId kTotalData{1, 5};
    ArchCopyInfo() : VLMessageBase(21, 176) {}
};

// The progress of a job: its ArchCopyInfo entries.
struct ArchDataInfo : VLMessageBase {
    static constexpr FieldId kCopies{1, 1};
    ArchDataInfo() : VLMessageBase(21, 175) {}
};

}  // namespace JobManager
