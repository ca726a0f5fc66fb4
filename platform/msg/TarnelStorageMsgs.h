#pragma once
// Tagged message records of the cloud storage service's storage: what it
// offers (type, regions, storage classes, replications), a provisioned
// container, and the storage a caller asks to provision.
#include "platform/msg/CredentialRecordMsgs.h"
#include "platform/msg/LibraryEntity.h"
#include "platform/msg/VLMessageBase.h"

namespace ZkEntities {

struct RegionEntity : VLMessageBase {
    static constexpr FieldId kRegionName{1, 1};
    static constexpr FieldId kDisplayName{6, 6};
    RegionEntity() : VLMessageBase(18, 79) {}
};

}  // namespace ZkEntities

namespace App {

// One storage type with its regions, storage classes and replications.
struct TarnelStorageInfo : VLMessageBase {
    static constexpr int kMessageCheck = 3179;
    static constexpr FieldId kStorageType{1, 1};  // a number
    static constexpr FieldId kRegions{2, 2};      // list of ZkEntities::RegionEntity
    static constexpr VLField kStorageClasses{3, 3, 3};
    static constexpr VLField kReplications{4, 4, 4};
    TarnelStorageInfo() : VLMessageBase(30, 3179) {}
    TarnelStorageInfo(const TarnelStorageInfo& other) : TarnelStorageInfo() { copyFieldsFrom(other); }
    TarnelStorageInfo& operator=(const TarnelStorageInfo& other) {
        if (this != &other) copyFieldsFrom(other);
        return *this;
    }

    // A list field: null when not set; made empty when create is true.
    IntList* intList(const VLField& field, bool create) {
        return getlistint(field.index, field.tag, kMessageCheck, field.check, create);
    }
    const IntList* intList(const VLField& field) const {
        return getlistint(field.index, field.tag, kMessageCheck, field.check);
    }
};

struct GetTarnelStorageInfoReq : VLMessageBase {
    static constexpr FieldId kLibrary{1, 1};  // ZkEntities::LibraryEntity, optional
    GetTarnelStorageInfoReq() : VLMessageBase(30, 3180) {}
};

struct GetTarnelStorageInfoResp : VLMessageBase {
    static constexpr FieldId kStorageInfo{1, 1};  // list of TarnelStorageInfo
    GetTarnelStorageInfoResp() : VLMessageBase(30, 3181) {}
};

// One provisioned container.
struct TarnelStorageContainer : VLMessageBase {
    static constexpr FieldId kStorageAccountName{1, 1};
    static constexpr FieldId kContainerName{2, 2};
    static constexpr FieldId kApplicationId{3, 3};
    static constexpr FieldId kCredentialId{4, 4};  // a number
    TarnelStorageContainer() : VLMessageBase(30, 3182) {}
};

// The storage to provision, and what provisioning gives back.
struct Storage : VLMessageBase {
    static constexpr FieldId kContainerName{2, 2};
    static constexpr FieldId kUserPassword{3, 3};        // UserPassword: its user name becomes the mount path
    static constexpr FieldId kCredential{4, 4};          // ZkEntities::CredentialEntity
    static constexpr FieldId kCloudDeviceType{5, 5};     // a number
    static constexpr FieldId kPriorDeviceType{8, 8};     // a number: field 5 as it was
    static constexpr FieldId kRequestedStorage{9, 9};    // TarnelStorageInfo
    Storage() : VLMessageBase(30, 3183) {}
};

}  // namespace App
