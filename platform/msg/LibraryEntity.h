#pragma once
// The library entity record of the messaging library: one media library, by
// its id and its name.
#include "platform/msg/VLMessageBase.h"

namespace ZkEntities {

struct LibraryEntity : VLMessageBase {
    static constexpr FieldId kLibraryId{0, 0};
    static constexpr FieldId kLibraryName{1, 1};
    LibraryEntity() : VLMessageBase(18, 12) {}
};

}  // namespace ZkEntities
