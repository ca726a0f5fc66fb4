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

// Arguments with which a replication job hands further chunk population to
// the populator service.
struct SprellCopyPopulatorArgs : VLMessageBase {
    static constexpr FieldId kJobId{1, 1};
    static constexpr FieldId kDestCopiesToBatch{1, 2};  // list of records, each a kCopyId number
    static constexpr FieldId kInitArg2{1, 3};
    static constexpr FieldId kInitArg3{1, 4};
    static constexpr FieldId kOpType{1, 6};
    static constexpr FieldId kCopyId{1, 1};  // of an entry of kDestCopiesToBatch
    SprellCopyPopulatorArgs() : VLMessageBase(10, 129) {}
    SprellCopyPopulatorArgs(const SprellCopyPopulatorArgs& other) : VLMessageBase(10, 129) { copyFieldsFrom(other); }
    SprellCopyPopulatorArgs& operator=(const SprellCopyPopulatorArgs& other) {
        if (this != &other) copyFieldsFrom(other);
        return *this;
    }

    long long getLongLong(FieldId field) const {
        const long long* value = number(field);
        return value ? *value : 0;
    }
};

}  // namespace RuderAdurare
