#pragma once
// The text of one log line from a printf format. The values that the
// conversions bring in are the caller's (names, messages of peers), so their
// control characters are written escaped ("\n", "\r", "\t", "\x1b"): a value
// cannot end the line and start a forged one. The format text itself is
// written as it stands. A line never grows past kMaxLogLineBytes: a longer one
// is cut and ends with kLineCutMark.
#include <cstdarg>
#include <cstddef>
#include <string>

namespace zk::log {

constexpr size_t kMaxLogLineBytes = 16384;
constexpr const char* kLineCutMark = " [line cut]";

std::string formatLine(const char* format, va_list args);
// Cuts text to at most maxBytes (kLineCutMark included) when it is longer.
void cutLine(std::string& text, size_t maxBytes);
// The value with its control characters escaped.
std::string escapeControls(const std::string& value);

}  // namespace zk::log
