#pragma once
// Tagged message records that the job manager's clients hand to the archive
// manager about jobs on copies.
#include "platform/msg/VLMessageBase.h"

namespace RuderAdurare {

// One job to bring back on one copy after it aged.
struct UnageJobInfo : VLMessageBase {
    static constexpr FieldId kJobId{1, 1};
    static constexpr FieldId kQuadrelId{1, 2};
    static constexpr FieldId kCopyId{1, 3};
    UnageJobInfo() : VLMessageBase(31, 1101) {}
    UnageJobInfo(const UnageJobInfo& other) : VLMessageBase(31, 1101) { copyFieldsFrom(other); }

    // The field's number as a 64-bit word; 0 when the field is not set.
    long long getLongLong(FieldId field) const {
        const long long* value = number(field);
        return value ? *value : 0;
    }
};

// Arguments with which a chunk handler hands population to the populator
// service: the job, its destination copies, the job's initialisation values,
// and what the request asks (its kind and the arguments of the operation that
// sent it). Each field's index and tag are its number.
struct SprellCopyPopulatorArgs : VLMessageBase {
    static constexpr int kMessageCheck = 171133172;
    static constexpr VLField kJobId{1, 1, 14249897};
    static constexpr VLField kDestCopies{2, 2, 13975299};  // list of 32-bit copy ids
    static constexpr VLField kInitArg2{3, 3, 1405963};
    static constexpr VLField kInitArg3{4, 4, 1331577};
    static constexpr VLField kRequestKind{5, 5, 9246313};
    static constexpr VLField kOpType{6, 6, 6511342};
    static constexpr VLField kCoordinatorFlag{7, 7, 8663637};
    static constexpr VLField kFromCoordinator{8, 8, 15873649};
    static constexpr VLField kReaderTestFlag{9, 9, 12347256};
    static constexpr VLField kResetPartialChunks{10, 10, 10398167};
    static constexpr VLField kRepopulateFirst{11, 11, 2874911};
    static constexpr VLField kAttemptStatus{12, 12, 4636380};
    static constexpr VLField kCoordinatorValue{13, 13, 12757645};

    SprellCopyPopulatorArgs() : VLMessageBase(10, 129) {}
    SprellCopyPopulatorArgs(const SprellCopyPopulatorArgs& other) : VLMessageBase(10, 129) { copyFieldsFrom(other); }
    SprellCopyPopulatorArgs& operator=(const SprellCopyPopulatorArgs& other) {
        if (this != &other) copyFieldsFrom(other);
        return *this;
    }

    // A 64-bit field.
    void set(const VLField& field, long long value) {
        setint64(field.index, field.tag, value, kMessageCheck, field.check);
    }
    // A 64-bit field's value; 0 when not set.
    long long get(const VLField& field) const {
        const long long* value = getint64(field.index, field.tag, kMessageCheck, field.check);
        return value ? *value : 0;
    }
    bool has(const VLField& field) const {
        return getint64(field.index, field.tag, kMessageCheck, field.check) != nullptr;
    }
    // The destination copies; made empty when not set and create is true, else null.
    IntList* destCopies(bool create) {
        return getlistint(kDestCopies.index, kDestCopies.tag, kMessageCheck, kDestCopies.check, create);
    }
    const IntList* destCopies() const {
        return getlistint(kDestCopies.index, kDestCopies.tag, kMessageCheck, kDestCopies.check);
    }
    // The destination copies as a reader takes them (made when not set): none
    // when the field holds something else.
    IntList destCopyIds() {
        const IntList* copies = destCopies(true);
        return copies ? *copies : IntList();
    }
};

}  // namespace RuderAdurare
