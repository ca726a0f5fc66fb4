#include "platform/db/mutation/MutationRecord.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace zk::db::mutation {

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += char(c);
        }
    }
    return json + "\"";
}

void RecordFile::append(const std::string& line) {
    const pid_t pid = getpid();
    if (pid != m_pid) {
        // A forked child inherits its parent's descriptor: it opens a file of its own.
        if (m_fd >= 0 && m_pid != 0) ::close(m_fd);
        const std::string path =
            m_folder + "/" + program_invocation_short_name + "." + std::to_string(pid) + ".jsonl";
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        m_pid = pid;
    }
    if (m_fd < 0) return;
    const std::string whole = line + "\n";
    ssize_t written = ::write(m_fd, whole.data(), whole.size());
    (void)written;  // a record that cannot be written leaves the statement without tests: nothing to do here
}

}  // namespace zk::db::mutation
