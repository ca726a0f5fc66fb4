/*
 * Formats each step as one time-stamped line and hands it to a log file opened for appending, to
 * standard error, or to both. A log file that cannot be opened leaves the other output working.
 */
#include "keys/kmipclient/ToolLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

namespace kmip {

ToolLog::ToolLog(const std::string& path, std::string section, bool stealth)
    : section(std::move(section)), stealth(stealth) {
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // fdopen takes over the descriptor only when it succeeds, so a failure closes it here; file
    // then stays null and write skips it.
    if (fd >= 0 && (file = fdopen(fd, "a")) == nullptr) close(fd);
}

ToolLog::~ToolLog() {
    if (file != nullptr) std::fclose(file);
}

void ToolLog::write(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + " " + std::to_string(getpid()) + " [" + section + "] " + text;
    // Texts from the server or the command line stay on their one line.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    line += '\n';
    if (file != nullptr) {
        std::fputs(line.c_str(), file);
        std::fflush(file);
    }
    if (!stealth) std::fputs(line.c_str(), stderr);
}

}  // namespace kmip
