#pragma once
// The subclient-properties update request of the messaging library as the
// storage policy move of a subclient sends it: the subclient (one generic
// entity) and its data or log storage policy; and the reply, one generic
// response per entity.
#include "platform/msg/VLMessageBase.h"

namespace ZkEntities {

// A subclient, application or other entity named by id and name.
struct GenericEntity : VLMessageBase {
    static constexpr FieldId kSubclientId{5, 11};
    static constexpr FieldId kSubclientName{6, 12};
    GenericEntity() : VLMessageBase(18, 46) {}
};

struct StoragePolicyEntity : VLMessageBase {
    static constexpr FieldId kStoragePolicyId{0, 0};
    StoragePolicyEntity() : VLMessageBase(18, 19) {}
};

}  // namespace ZkEntities

namespace App {

// The entities whose properties the request changes.
struct AssociatedEntities : VLMessageBase {
    static constexpr FieldId kEntities{1, 1};  // list of ZkEntities::GenericEntity
    AssociatedEntities() : VLMessageBase(30, 290) {}
};

// The storage policies of a subclient's data and of its logs.
struct StorageDevice : VLMessageBase {
    static constexpr FieldId kDataBackupStoragePolicy{1, 1};  // ZkEntities::StoragePolicyEntity
    static constexpr FieldId kLogBackupStoragePolicy{3, 3};   // ZkEntities::StoragePolicyEntity
    StorageDevice() : VLMessageBase(30, 211) {}
};

struct CommonProperties : VLMessageBase {
    static constexpr FieldId kStorageDevice{3, 3};  // StorageDevice
    CommonProperties() : VLMessageBase(30, 110) {}
};

struct SubClientProperties : VLMessageBase {
    static constexpr FieldId kCommonProperties{8, 11};  // CommonProperties
    SubClientProperties() : VLMessageBase(30, 27) {}
};

struct UpdateSubClientPropertiesRequest : VLMessageBase {
    static constexpr FieldId kProperties{1, 1};  // SubClientProperties
    static constexpr FieldId kEntities{2, 2};    // AssociatedEntities
    static constexpr FieldId kUpdateFlag{5, 8};  // 1
    UpdateSubClientPropertiesRequest() : VLMessageBase(30, 676) {}
};

// The outcome for one entity: an error code above 0 is a failure.
struct GenericEntityResponse : VLMessageBase {
    static constexpr FieldId kErrorMessage{2, 2};
    static constexpr FieldId kErrorCode{6, 6};
    GenericEntityResponse() : VLMessageBase(30, 678) {}
};

struct UpdateSubClientPropertiesResponse : VLMessageBase {
    static constexpr FieldId kResponses{1, 1};  // list of GenericEntityResponse
    UpdateSubClientPropertiesResponse() : VLMessageBase(30, 677) {}
};

}  // namespace App
