#pragma once
// Reading a storage description of the cloud storage service (a
// TarnelStorageInfo, also as the plain record nested in a provisioning
// request): its storage type, regions, storage classes and replications.
#include "platform/msg/TarnelStorageMsgs.h"

namespace amhx::cloud {

// The storage types the client works with, in ascending order.
inline constexpr long long kFirstStorageType = 100041;
inline constexpr long long kLastStorageType = 100050;

// The storage type; the first one when the record carries none.
inline long long storageTypeOf(const VLMessageBase& info) {
    const long long* type = info.number(App::TarnelStorageInfo::kStorageType);
    return type ? *type : kFirstStorageType;
}

// The storage classes or replications (field kStorageClasses or
// kReplications); null when the list is not set.
inline const VLMessageBase::IntList* intListOf(const VLMessageBase& info, const VLField& field) {
    return info.getlistint(field.index, field.tag, App::TarnelStorageInfo::kMessageCheck, field.check);
}

// The first entry of such a list, or fallback when the list is unset or empty.
inline int firstOf(const VLMessageBase& info, const VLField& field, int fallback) {
    const VLMessageBase::IntList* list = intListOf(info, field);
    return list && !list->empty() ? list->front() : fallback;
}

// The first region; null when the record lists none (read its name with
// fieldText, cloud/RecordFields.h).
inline const VLMessageBase* firstRegionOf(const VLMessageBase& info) {
    const auto* regions = info.list(App::TarnelStorageInfo::kRegions);
    return regions && !regions->empty() ? regions->front().get() : nullptr;
}

}  // namespace amhx::cloud
