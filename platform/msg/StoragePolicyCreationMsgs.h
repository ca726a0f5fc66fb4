#pragma once
// The XML request handler's storage-policy creation request and its reply:
// the request names the policy, its first copy and the library the policy is
// for, with two option records for the global variants; the reply carries an
// error record and the created copy.
#include "platform/msg/VLMessageBase.h"

namespace App {

// What the options of the two global variants mean is the request handler's.
struct CreateStoragePolicyFirstOptions : VLMessageBase {
    static constexpr FieldId kOption15{15, 15};
    static constexpr FieldId kOption24{24, 24};
    CreateStoragePolicyFirstOptions() : VLMessageBase(30, 300) {}
};

struct CreateStoragePolicySecondOptions : VLMessageBase {
    static constexpr FieldId kOption1{1, 1};
    static constexpr FieldId kOption15{15, 15};
    CreateStoragePolicySecondOptions() : VLMessageBase(30, 302) {}
};

struct CreateStoragePolicyDetails : VLMessageBase {
    static constexpr FieldId kFirstOptions{7, 7};   // CreateStoragePolicyFirstOptions
    static constexpr FieldId kSecondOptions{9, 9};  // CreateStoragePolicySecondOptions
    static constexpr FieldId kLibrary{10, 10};      // ZkEntities::LibraryEntity
    CreateStoragePolicyDetails() : VLMessageBase(30, 328) {}
};

struct CreateStoragePolicyReq : VLMessageBase {
    static constexpr FieldId kStoragePolicyName{1, 1};
    static constexpr FieldId kCopyName{2, 5};
    static constexpr FieldId kDescription{3, 9};
    static constexpr FieldId kOption6{6, 15};
    static constexpr FieldId kDetails{8, 17};  // CreateStoragePolicyDetails
    CreateStoragePolicyReq() : VLMessageBase(30, 329) {}
};

// A reply's error: code 0 is no error.
struct ErrorRecord : VLMessageBase {
    static constexpr FieldId kErrorCode{1, 1};
    static constexpr FieldId kErrorString{2, 2};
    ErrorRecord() : VLMessageBase(30, 1595) {}
};

struct CreateStoragePolicyResp : VLMessageBase {
    static constexpr FieldId kCopy{1, 1};   // ZkEntities::StoragePolicyCopyEntity
    static constexpr FieldId kError{3, 3};  // ErrorRecord
    CreateStoragePolicyResp() : VLMessageBase(30, 330) {}
};

}  // namespace App

namespace ZkEntities {

// One copy of a storage policy, with its policy.
struct StoragePolicyCopyEntity : VLMessageBase {
    static constexpr FieldId kCopyId{1, 1};
    static constexpr FieldId kCopyName{2, 2};
    static constexpr FieldId kStoragePolicyName{5, 8};
    static constexpr FieldId kStoragePolicyId{7, 7};
    StoragePolicyCopyEntity() : VLMessageBase(18, 23) {}
};

}  // namespace ZkEntities
