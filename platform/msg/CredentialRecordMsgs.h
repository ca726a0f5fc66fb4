#pragma once
// Tagged message records of the credential manager: one credential record
// (its entity, user name and password, record type, additional information
// and owner) and the add, update and delete requests and replies that the
// credential procedures take and give back as XML.
#include <memory>

#include "platform/msg/EncKeyProviderMsgs.h"
#include "platform/msg/StoragePolicyCreationMsgs.h"
#include "platform/msg/VLMessageBase.h"

namespace ZkEntities {

// A credential record by id and name.
struct CredentialEntity : VLMessageBase {
    static constexpr FieldId kCredentialId{0, 0};
    static constexpr FieldId kCredentialName{1, 1};
    CredentialEntity() : VLMessageBase(18, 149) {}
};

struct UserEntity : VLMessageBase {
    static constexpr FieldId kUserId{0, 0};
    UserEntity() : VLMessageBase(18, 15) {}
};

// The user a security association names.
struct SecurityEntity : VLMessageBase {
    static constexpr FieldId kUser{0, 0};  // UserEntity
    SecurityEntity() : VLMessageBase(18, 72) {}
};

// The user on whose behalf a credential request is made.
struct RequestorEntity : VLMessageBase {
    static constexpr FieldId kUser{1, 1};  // UserEntity
    RequestorEntity() : VLMessageBase(18, 74) {}
};

}  // namespace ZkEntities

namespace App {

// A user name and its password (message type 20/0); the password is the
// enciphered text, marked with its encryption kind.
struct UserPassword : VLMessageBase {
    static constexpr FieldId kUserName{1, 1};
    static constexpr FieldId kPassword{2, 2};
    static constexpr FieldId kPasswordEncryptType{102, 102};
    static constexpr long long kEncryptedPassword = 1;
    UserPassword() : VLMessageBase(20, 0) {}
};

// The endpoints of an Azure cloud.
struct AzureEndpoints : VLMessageBase {
    static constexpr FieldId kActiveDirectoryEndpoint{1, 1};
    static constexpr FieldId kStorageEndpoint{3, 3};
    static constexpr FieldId kResourceManagerEndpoint{4, 4};
    AzureEndpoints() : VLMessageBase(30, 2209) {}
};

// The credential of the cloud storage service and of a container it provisioned.
struct TarnelCredInfo : VLMessageBase {
    static constexpr FieldId kContainer{4, 4};
    static constexpr FieldId kCloudDeviceType{6, 6};  // a number
    static constexpr FieldId kTarnelToken{7, 7};      // enciphered (cloud/TarnelSecret.h)
    static constexpr FieldId kServiceEndpoint{8, 8};
    static constexpr FieldId kServiceScope{9, 9};
    TarnelCredInfo() : VLMessageBase(30, 3099) {}
};

struct AdditionalCredInfo : VLMessageBase {
    static constexpr FieldId kAzureCredInfo{3, 3};   // AzureCredentialInfo
    static constexpr FieldId kTarnelCredInfo{5, 5};  // TarnelCredInfo
    AdditionalCredInfo() : VLMessageBase(30, 2011) {}
};

// Options of a credential record.
struct CredentialRecordOptions : VLMessageBase {
    static constexpr FieldId kOption5{5, 5};
    CredentialRecordOptions() : VLMessageBase(30, 2010) {}
};

// The owner of a credential record.
struct CredentialSecurity : VLMessageBase {
    static constexpr FieldId kOwner{1, 1};  // ZkEntities::SecurityEntity
    CredentialSecurity() : VLMessageBase(30, 864) {}
};

struct CredentialRecordInfo : VLMessageBase {
    static constexpr FieldId kCredential{1, 1};      // ZkEntities::CredentialEntity
    static constexpr FieldId kUserPassword{3, 3};    // UserPassword
    static constexpr FieldId kRecordType{4, 4};      // a number
    static constexpr FieldId kAdditionalInfo{5, 5};  // AdditionalCredInfo
    static constexpr FieldId kOptions{8, 8};         // CredentialRecordOptions
    static constexpr FieldId kSecurity{10, 10};      // CredentialSecurity
    CredentialRecordInfo() : VLMessageBase(30, 2012) {}
    CredentialRecordInfo(const CredentialRecordInfo& other) : CredentialRecordInfo() { copyFieldsFrom(other); }
    CredentialRecordInfo& operator=(const CredentialRecordInfo& other) {
        if (this != &other) copyFieldsFrom(other);
        return *this;
    }
};

// The three requests carry the requestor and the records they act on.
struct CredentialRecordReq : VLMessageBase {
    static constexpr FieldId kRequestor{0, 0};  // ZkEntities::RequestorEntity
    static constexpr FieldId kRecords{1, 1};    // list of CredentialRecordInfo

protected:
    explicit CredentialRecordReq(int id) : VLMessageBase(30, id) {}
};

struct AddCredentialRecordReq : CredentialRecordReq {
    AddCredentialRecordReq() : CredentialRecordReq(2013) {}
};
struct UpdateCredentialRecordReq : CredentialRecordReq {
    UpdateCredentialRecordReq() : CredentialRecordReq(2015) {}
};
struct DeleteCredentialRecordReq : CredentialRecordReq {
    DeleteCredentialRecordReq() : CredentialRecordReq(2017) {}
};

// The replies carry an error (ErrorRecord, code 0 or absent: no error); the
// add reply also the records it created.
struct CredentialRecordResp : VLMessageBase {
    static constexpr FieldId kError{1, 1};    // ErrorRecord
    static constexpr FieldId kRecords{2, 2};  // list of CredentialRecordInfo (add reply)

protected:
    explicit CredentialRecordResp(int id) : VLMessageBase(30, id) {}
};

struct AddCredentialRecordResp : CredentialRecordResp {
    AddCredentialRecordResp() : CredentialRecordResp(2014) {}
};
struct UpdateCredentialRecordResp : CredentialRecordResp {
    UpdateCredentialRecordResp() : CredentialRecordResp(2016) {}
};
struct DeleteCredentialRecordResp : CredentialRecordResp {
    DeleteCredentialRecordResp() : CredentialRecordResp(2018) {}
};

}  // namespace App
