#pragma once
// The media entity record of the messaging library: one medium, as a job's
// task names the media whose data it handles.
#include "platform/msg/VLMessageBase.h"

namespace ZkEntities {

struct MediaEntity : VLMessageBase {
    static constexpr FieldId kMediaId{0, 0};
    MediaEntity() : VLMessageBase(18, 13) {}

    // The media id (0 when the field is not set).
    long long mediaId() const {
        const long long* value = number(kMediaId);
        return value ? *value : 0;
    }
};

}  // namespace ZkEntities
