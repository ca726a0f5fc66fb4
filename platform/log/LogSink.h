#pragma once
// Where every log line and operator event of the platform goes: the files and,
// while a capture is active, the captures. Internal to platform/log.
#include <cstdint>
#include <string>
#include <vector>

class EvDebugFileInstance;

namespace zk::log {

struct Line {
    std::string log;  // the log's name
    std::string tag;
    long long jobId = 0;
    std::string text;
};

struct EventArg {
    int kind;  // 5 a 32-bit number, 10 a 64-bit number, 11 a text
    std::string bytes;
};

struct Event {
    std::string severity;  // "Critical", "Major", "Minor", "Info"
    int messageId = 0;
    long long jobId = 0;
    int flags = 0;
    std::vector<EventArg> args;
};

std::string logDirectory();
void writeLine(EvDebugFileInstance& file, const std::string& logName, int maxVersions, const Line& line);
void raiseEvent(const Event& event);

}  // namespace zk::log
