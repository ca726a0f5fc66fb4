#pragma once
// Tagged message records that the job manager's clients hand to the archive
// manager about jobs on copies.
#include "platform/msg/VLMessageBase.h"

namespace RuderAdurare {

// One job to bring back on one copy after it aged.
struct UnageJobInfo : VLMessageBase {
    static constexpr FieldId kJobId{1, 1};
    static constexpr FieldId kQuadrelId{1, 2};
    static constexpr FieldId kCopyId{1, 3};
    UnageJobInfo() : VLMessageBase(31, 1101) {}
    UnageJobInfo(const UnageJobInfo& other) : VLMessageBase(31, 1101) { copyFieldsFrom(other); }

    // The field's number as a 64-bit word; 0 when the field is not set.
    long long getLongLong(FieldId field) const {
        const long long* value = number(field);
        return value ? *value : 0;
    }
};

}  // namespace RuderAdurare
