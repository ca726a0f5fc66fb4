#pragma once
// The tagged message that a work token of type 54 (WORK_TOKEN_WILDCARD_DIP)
// carries to the work queue when a data interface pair, or a client that
// pairs refer to, changes: the work queue then brings the firewall entries
// derived from the pairs up to date.
#include <memory>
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

// A record of the work queue's schema, which gives its records and fields no
// check values: fields are set and read by index and tag alone.
struct WorkQueueRecord : VLMessageBase {
    static constexpr int kNoCheck = 0;
    using VLMessageBase::VLMessageBase;

    void set(const VLField& field, long long value) { setint64(field.index, field.tag, value, kNoCheck, field.check); }
    void set(const VLField& field, std::string value) {
        setstring(field.index, field.tag, std::move(value), kNoCheck, field.check);
    }
    void attach(const VLField& field, std::unique_ptr<VLMessageBase> record) {
        setRecord({field.index, field.tag}, std::move(record));
    }
    // Readers: null when the field is not set.
    const long long* getNumber(const VLField& field) const {
        return getint64(field.index, field.tag, kNoCheck, field.check);
    }
    const std::string* getText(const VLField& field) const {
        return getstring(field.index, field.tag, kNoCheck, field.check);
    }
    const VLMessageBase* getRecord(const VLField& field) const { return record({field.index, field.tag}); }
};

// A reference to a client (class 18.4) or a client group (class 18.28): one
// 64-bit id.
struct EntityReference : WorkQueueRecord {
    static constexpr VLField kId{0, 0, kNoCheck};
    static constexpr int kGroup = 18;
    static constexpr int kClient = 4;
    static constexpr int kClientGroup = 28;
    EntityReference(int type, long long id) : WorkQueueRecord(kGroup, type) { set(kId, id); }
};

// One interface pair as it stands in the catalogue (class 30.2567).
struct WildcardDIPPair : WorkQueueRecord {
    static constexpr VLField kSrcClient{1, 1, kNoCheck};
    static constexpr VLField kDestClient{2, 2, kNoCheck};
    static constexpr VLField kSrcGroup{3, 3, kNoCheck};
    static constexpr VLField kDestGroup{4, 4, kNoCheck};
    static constexpr VLField kSrcInterface{5, 5, kNoCheck};
    static constexpr VLField kDestInterface{6, 9, kNoCheck};
    static constexpr VLField kSrcWildcardType{7, 13, kNoCheck};
    static constexpr VLField kDestWildcardType{8, 14, kNoCheck};
    static constexpr VLField kIsActive{9, 15, kNoCheck};
    explicit WildcardDIPPair(const ArchPipeline_t& pair);
};

// The token's message (class 30.2569).
struct WildcardDIPWorkqueueParams : WorkQueueRecord {
    static constexpr VLField kRequestType{1, 1, kNoCheck};
    static constexpr VLField kPairId{2, 2, kNoCheck};
    static constexpr VLField kPreviousPair{3, 3, kNoCheck};  // of a changed pair only
    static constexpr VLField kCurrentPair{4, 4, kNoCheck};
    static constexpr VLField kClient{5, 5, kNoCheck};  // of client requests only
    WildcardDIPWorkqueueParams() : WorkQueueRecord(30, 2569) {}
};

}  // namespace App
