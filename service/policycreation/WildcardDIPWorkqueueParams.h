#pragma once
// The tagged message that a work token of type 54 (WORK_TOKEN_WILDCARD_DIP)
// carries to the work queue when a data interface pair, or a client that
// pairs refer to, changes: the work queue then brings the firewall entries
// derived from the pairs up to date.
#include <string>

#include "platform/msg/VLMessageBase.h"

struct ArchPipeline_t;

namespace App {

// What changed. Pair requests carry the pair, client requests the client.
enum WildcardDIPProcessRequestType : int {
    WILDCARD_DIP_PAIR_CREATED = 1,
    WILDCARD_DIP_PAIR_DELETED = 2,
    WILDCARD_DIP_PAIR_CHANGED = 3,
    WILDCARD_DIP_CLIENT_RENAMED = 7,
    WILDCARD_DIP_CLIENT_DELETED = 8,
};

// A reference to a client (class 18.4) or a client group (class 18.28): one
// 64-bit id.
struct EntityReference : VLMessageBase {
    static constexpr FieldId kId{0, 0};
    static constexpr int kGroup = 18;
    static constexpr int kClient = 4;
    static constexpr int kClientGroup = 28;
    EntityReference(int type, long long id) : VLMessageBase(kGroup, type) { setNumber(kId, id); }
};

// One interface pair as it stands in the catalogue (class 30.2567).
struct WildcardDIPPair : VLMessageBase {
    static constexpr FieldId kSrcClient{1, 1};
    static constexpr FieldId kDestClient{2, 2};
    static constexpr FieldId kSrcGroup{3, 3};
    static constexpr FieldId kDestGroup{4, 4};
    static constexpr FieldId kSrcInterface{5, 5};
    static constexpr FieldId kDestInterface{6, 9};
    static constexpr FieldId kSrcWildcardType{7, 13};
    static constexpr FieldId kDestWildcardType{8, 14};
    static constexpr FieldId kIsActive{9, 15};
    explicit WildcardDIPPair(const ArchPipeline_t& pair);
};

// The token's message (class 30.2569).
struct WildcardDIPWorkqueueParams : VLMessageBase {
    static constexpr FieldId kRequestType{1, 1};
    static constexpr FieldId kPairId{2, 2};
    static constexpr FieldId kPreviousPair{3, 3};  // of a changed pair only
    static constexpr FieldId kCurrentPair{4, 4};
    static constexpr FieldId kClient{5, 5};  // of client requests only
    WildcardDIPWorkqueueParams() : VLMessageBase(30, 2569) {}
};

}  // namespace App
