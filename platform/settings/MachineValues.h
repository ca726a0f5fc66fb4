#pragma once
// Numbers that every process of the machine shares (hour stamps of passes
// that run once per machine): one file per section and key in the run folder
// (ZkNamedMutex::runDirectory), read and replaced whole under the named lock
// of the same name, so a reader sees the value before or after a write, never
// half of it.
#include <optional>
#include <string>

namespace zk::settings::machine {

// The value, or none when it was never written or cannot be read.
std::optional<long long> read(const std::string& section, const std::string& key);
// False when the run folder cannot be used or the file cannot be written.
bool write(const std::string& section, const std::string& key, long long value);

}  // namespace zk::settings::machine
