#pragma once
// The typed arguments of an operator event or of a message container, each
// kept as its kind and its bytes (numbers in little-endian order).
#include <string>
#include <vector>

namespace zk::log {

// Kinds: 5 a 32-bit number, 7, 9 and 10 64-bit numbers, 11 a text.
struct EventArg {
    int kind;
    std::string bytes;
};

}  // namespace zk::log

class ArgumentInfo {
public:
    // Appends the value that value points to, read as the kind says
    // (a zero-terminated text for kind 11; a null text counts as ""; any
    // other kind is appended without bytes).
    void AddArgument(const void* value, int kind);
    const std::vector<zk::log::EventArg>& arguments() const { return m_args; }
    void clear() { m_args.clear(); }

private:
    std::vector<zk::log::EventArg> m_args;
};
