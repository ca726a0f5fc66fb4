#pragma once
// Reading a text or number field of a message record that may be absent.
#include <string>

#include "platform/msg/VLMessageBase.h"

namespace amhx::cloud {

// The text of the field; empty when the record or the field is not there.
inline std::string fieldText(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const std::string* text = record ? record->text(field) : nullptr;
    return text ? *text : std::string();
}

// The number of the field; 0 when the record or the field is not there.
inline long long fieldNumber(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const long long* number = record ? record->number(field) : nullptr;
    return number ? *number : 0;
}

}  // namespace amhx::cloud
