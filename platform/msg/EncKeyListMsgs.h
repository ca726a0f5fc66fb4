#pragma once
// Tagged message records of the key listing for restore (message set 30):
// the request names archive files of one copy, the reply lists their keys.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/msg/VLMessageBase.h"

namespace App {

struct GetEncKeysReq : VLMessageBase {
    static constexpr FieldId kQuadrelId{1, 1};
    static constexpr FieldId kArchCopyId{1, 2};
    static constexpr FieldId kRawKeyHex{1, 4};  // not 0: each key as the hex of its bytes
    GetEncKeysReq() : VLMessageBase(30, 2603) {}

    // Field 3, the archive files in the order they are to be listed. The
    // message base holds no lists of numbers, so the request keeps them here.
    std::vector<int32_t> archFileIdList;
};

// One archive file's key.
struct ArchFileEncKey : VLMessageBase {
    static constexpr FieldId kArchFileId{1, 1};
    static constexpr FieldId kEncType{1, 2};
    static constexpr FieldId kKeyLen{1, 3};  // bits
    static constexpr FieldId kEncKey{1, 4};  // empty when the archive file has no key
    ArchFileEncKey() : VLMessageBase(30, 2605) {}
};

struct GetEncKeysResp : VLMessageBase {
    static constexpr FieldId kQuadrelId{1, 1};
    static constexpr FieldId kArchCopyId{1, 2};
    static constexpr FieldId kEncKeyList{1, 3};  // ArchFileEncKey records
    GetEncKeysResp() : VLMessageBase(30, 2604) {}
};

}  // namespace App
