/*
 * Holds a message id and its typed arguments for a caller to read; setting a new id keeps the
 * earlier arguments unless the caller asks to clear them.
 */
#include "platform/log/EvMessageContainer.h"

void EvMessageContainer::Clear() {
    m_args.clear();
    m_messageId = 0;
}

void EvMessageContainer::SetMessageID(int id, bool clearArguments) {
    m_messageId = id;
    if (clearArguments) m_args.clear();
}

EvMessageContainer& EvMessageContainer::operator<<(int value) {
    m_args.AddArgument(&value, 5);
    return *this;
}

EvMessageContainer& EvMessageContainer::operator<<(long long value) {
    m_args.AddArgument(&value, 7);
    return *this;
}

EvMessageContainer& EvMessageContainer::operator<<(const char* text) {
    m_args.AddArgument(text, 11);
    return *this;
}
