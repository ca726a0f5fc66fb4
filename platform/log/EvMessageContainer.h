#pragma once
// A message id with typed arguments, handed back to a caller that turns it
// into an operator event or a job's pending reason.
#include <vector>

#include "platform/log/ArgumentInfo.h"

class EvMessageContainer {
public:
    EvMessageContainer() = default;

    // Empties the arguments and sets the message id to 0.
    void Clear();
    // Stores the id; with clearArguments also empties the arguments.
    void SetMessageID(int id, bool clearArguments);
    int GetMessageID() const { return m_messageId; }

    EvMessageContainer& operator<<(int value);         // argument kind 5
    EvMessageContainer& operator<<(long long value);   // argument kind 7
    EvMessageContainer& operator<<(const char* text);  // argument kind 11
    const std::vector<zk::log::EventArg>& arguments() const { return m_args.arguments(); }

private:
    int m_messageId = 0;
    ArgumentInfo m_args;
};
