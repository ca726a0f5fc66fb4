#pragma once
// The generic key/value message exchanged with client daemons: a message id
// with lists of string and of integer arguments, in the order added.
#include <string>

#include "platform/msg/VLMessageBase.h"

class ICCSGenericMessage : public VLMessageBase {
public:
    static constexpr FieldId kMessageId{1, 1};
    static constexpr FieldId kStringArgs{3, 3};
    static constexpr FieldId kIntegerArgs{4, 4};
    // Fields of one argument pair.
    static constexpr FieldId kKey{1, 1};
    static constexpr FieldId kStringValue{2, 5};
    static constexpr FieldId kIntegerValue{5, 5};

    explicit ICCSGenericMessage(long long id = 0) : VLMessageBase(103, 30) { setNumber(kMessageId, id); }
    ICCSGenericMessage(const ICCSGenericMessage& other) : VLMessageBase(103, 30) { copyFieldsFrom(other); }
    ICCSGenericMessage& operator=(const ICCSGenericMessage& other) {
        copyFieldsFrom(other);
        return *this;
    }

    long long getMessageId() const;
    void addStringArg(const std::string& key, const std::string& value);
    void addIntegerArg(const std::string& key, long long value);
    // The value of the first pair with the key: "" when none.
    std::string getStringArg(const std::string& key) const;
    // -1 (and found false) when none.
    long long getIntegerArg(const std::string& key, bool* found = nullptr) const;
};
