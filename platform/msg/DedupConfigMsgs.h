#pragma once
// The parallel-dedup configuration request: the store of a copy, the media
// agent that hosts it and that agent's sub-stores. The catalogue's
// configuration procedure reads the request's text form back.
#include "platform/msg/VLMessageBase.h"

namespace EVGui {

// The path of a sub-store on its media agent.
struct SubStorePath : VLMessageBase {
    static constexpr FieldId kPath{5, 8};
    SubStorePath() : VLMessageBase(13, 747) {}
};

struct SubStoreInfo : VLMessageBase {
    static constexpr FieldId kLocation{2, 2};  // SubStorePath
    SubStoreInfo() : VLMessageBase(13, 732) {}
};

struct MediaAgentClient : VLMessageBase {
    static constexpr FieldId kClientId{1, 1};
    MediaAgentClient() : VLMessageBase(13, 187) {}
};

struct SIDBMAInfo : VLMessageBase {
    static constexpr FieldId kMediaAgent{1, 1};  // MediaAgentClient
    static constexpr FieldId kSubStores{3, 6};   // list of SubStoreInfo
    SIDBMAInfo() : VLMessageBase(13, 629) {}
};

struct MediaAgentList : VLMessageBase {
    static constexpr FieldId kMediaAgents{2, 2};  // list of SIDBMAInfo
    MediaAgentList() : VLMessageBase(13, 874) {}
};

struct IdxSIDBStore : VLMessageBase {
    static constexpr FieldId kStoreKind{55, 82};
    IdxSIDBStore() : VLMessageBase(13, 759) {}
};

struct ParallelDedupConfigReq : VLMessageBase {
    static constexpr FieldId kOperation{5, 5};
    static constexpr FieldId kCopyId{3, 3};
    static constexpr FieldId kMode{2, 2};
    static constexpr FieldId kMediaAgentList{9, 9};  // MediaAgentList
    static constexpr FieldId kStore{8, 8};           // IdxSIDBStore
    ParallelDedupConfigReq() : VLMessageBase(13, 270) {}
};

}  // namespace EVGui
