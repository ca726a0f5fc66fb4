#pragma once
// Where every log line and operator event of the platform goes: the files and,
// while a capture is active, the captures. Internal to platform/log.
#include <string>
#include <vector>

#include "platform/log/ArgumentInfo.h"

class EvDebugFileInstance;

namespace zk::log {

class Capture;

struct Line {
    std::string log;  // the log's name
    std::string tag;
    long long jobId = 0;
    std::string text;
};

struct Event {
    std::string severity;  // "Critical", "Major", "Minor", "Info"
    int messageId = 0;
    long long jobId = 0;
    int flags = 0;
    std::vector<EventArg> args;
};

std::string logDirectory();
// Appends the line to the log's file <log folder>/<name>.log, shifting the
// file to .1, .2, ... when it would pass the size limit and keeping at most
// maxVersions files. All logs of one name share one open file.
void writeLine(EvDebugFileInstance& file, const std::string& logName, int maxVersions, const Line& line);
void raiseEvent(const Event& event);
// Captures receive every line and event from attach until detach.
void attach(Capture* capture);
void detach(Capture* capture);

// The number of versions remembered for a log name (0 when none).
int rememberedVersions(const std::string& logName);
void rememberVersions(const std::string& logName, int versions);

}  // namespace zk::log
