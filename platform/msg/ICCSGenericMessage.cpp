/*
 * Keeps arguments as nested key/value records in two separate lists, so a string and an integer
 * may share a key. Adding appends without checking for the key. Both getters search through
 * firstPair, so a later duplicate stays in the message but is not returned.
 */
#include "platform/msg/ICCSGenericMessage.h"

#include <memory>

namespace {

// The result is borrowed from the message's list and must not outlive it; pairs without a key are
// skipped.
const VLMessageBase* firstPair(const VLMessageBase& message, VLMessageBase::FieldId list, const std::string& key) {
    const auto* pairs = message.list(list);
    if (pairs == nullptr) return nullptr;
    for (const auto& pair : *pairs) {
        const std::string* name = pair->text(ICCSGenericMessage::kKey);
        if (name != nullptr && *name == key) return pair.get();
    }
    return nullptr;
}

}  // namespace

long long ICCSGenericMessage::getMessageId() const {
    const long long* id = number(kMessageId);
    return id != nullptr ? *id : 0;
}

void ICCSGenericMessage::addStringArg(const std::string& key, const std::string& value) {
    auto pair = std::make_unique<VLMessageBase>(103, 0);
    pair->setText(kKey, key);
    pair->setText(kStringValue, value);
    addToList(kStringArgs, std::move(pair));
}

void ICCSGenericMessage::addIntegerArg(const std::string& key, long long value) {
    auto pair = std::make_unique<VLMessageBase>(103, 1);
    pair->setText(kKey, key);
    pair->setNumber(kIntegerValue, value);
    addToList(kIntegerArgs, std::move(pair));
}

std::string ICCSGenericMessage::getStringArg(const std::string& key) const {
    const VLMessageBase* pair = firstPair(*this, kStringArgs, key);
    // A pair that lacks a string value reads as empty, just like a missing key.
    const std::string* value = pair != nullptr ? pair->text(kStringValue) : nullptr;
    return value != nullptr ? *value : std::string();
}

long long ICCSGenericMessage::getIntegerArg(const std::string& key, bool* found) const {
    const VLMessageBase* pair = firstPair(*this, kIntegerArgs, key);
    const long long* value = pair != nullptr ? pair->number(kIntegerValue) : nullptr;
    if (found != nullptr) *found = value != nullptr;
    // A stored -1 looks like a missing key here; only found tells them apart.
    return value != nullptr ? *value : -1;
}
