/*
 * Gives names to the numbers that requests and replies carry on the wire. The KMIP standard fixes
 * them, so entries may be added but a value must not be changed to suit the program. Each group is
 * a separate number space, and equal values in different groups are unrelated.
 */
#pragma once
// The KMIP 1.2 tags and enumeration values that the client tool speaks.
#include <cstdint>

namespace kmip {

namespace tag {
// Tags take three bytes in the encoding, and those defined by the standard begin with 0x42.
constexpr uint32_t Attribute = 0x420008;
constexpr uint32_t AttributeName = 0x42000A;
constexpr uint32_t AttributeValue = 0x42000B;
constexpr uint32_t BatchCount = 0x42000D;
constexpr uint32_t BatchItem = 0x42000F;
constexpr uint32_t KeyBlock = 0x420040;
constexpr uint32_t KeyFormatType = 0x420042;
constexpr uint32_t KeyMaterial = 0x420043;
constexpr uint32_t KeyValue = 0x420045;
constexpr uint32_t KeyWrappingData = 0x420046;
constexpr uint32_t ObjectType = 0x420057;
constexpr uint32_t Operation = 0x42005C;
constexpr uint32_t ProtocolVersion = 0x420069;
constexpr uint32_t ProtocolVersionMajor = 0x42006A;
constexpr uint32_t ProtocolVersionMinor = 0x42006B;
constexpr uint32_t QueryFunction = 0x420074;
constexpr uint32_t RequestHeader = 0x420077;
constexpr uint32_t RequestMessage = 0x420078;
constexpr uint32_t RequestPayload = 0x420079;
constexpr uint32_t ResponseHeader = 0x42007A;
constexpr uint32_t ResponseMessage = 0x42007B;
constexpr uint32_t ResponsePayload = 0x42007C;
constexpr uint32_t ResultMessage = 0x42007D;
constexpr uint32_t ResultReason = 0x42007E;
constexpr uint32_t ResultStatus = 0x42007F;
constexpr uint32_t RevocationReason = 0x420081;
constexpr uint32_t RevocationReasonCode = 0x420082;
constexpr uint32_t SymmetricKey = 0x42008F;
constexpr uint32_t TemplateAttribute = 0x420091;
constexpr uint32_t UniqueIdentifier = 0x420094;
}  // namespace tag

namespace operation {
// These values are sent in requests, matched against the server's Query list and used as keys of
// the client's name table, so a new operation needs a name there as well.
constexpr uint32_t Create = 0x01;
constexpr uint32_t Get = 0x0A;
constexpr uint32_t AddAttribute = 0x0D;
constexpr uint32_t ModifyAttribute = 0x0E;
constexpr uint32_t Activate = 0x12;
constexpr uint32_t Revoke = 0x13;
constexpr uint32_t Query = 0x18;
}  // namespace operation

namespace reason {
// A server's reason is also printed as the tool's error code, next to the tool's own codes from
// 1001 up. ItemNotFound is the one that lets an attribute write go on from Modify to Add.
constexpr uint32_t ItemNotFound = 0x01;
constexpr uint32_t GeneralFailure = 0x100;
}  // namespace reason

// Sent in the header of every request as version 1.2.
constexpr int kProtocolMajor = 1;
constexpr int kProtocolMinor = 2;
constexpr uint32_t kObjectSymmetricKey = 0x02;
constexpr uint32_t kKeyFormatRaw = 0x01;
constexpr uint32_t kQueryOperations = 0x01;
// Success is zero, so readReply insists on a status item being present instead of assuming a
// default.
constexpr uint32_t kResultSuccess = 0x00;
// Master keys wrap and unwrap data keys: Encrypt, Decrypt, Wrap Key, Unwrap Key.
constexpr int32_t kMasterKeyUsage = 0x04 | 0x08 | 0x10 | 0x20;
// A revoked master key is one that rotation replaced.
constexpr uint32_t kRevocationSuperseded = 0x05;

}  // namespace kmip
