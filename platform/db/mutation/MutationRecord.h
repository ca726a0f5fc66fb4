#pragma once
// The file in which one process records, a line of JSON each, the statements
// it met and the tests that ran them: <folder>/<program>.<pid>.jsonl. A
// forked child writes a file of its own, so that no process adds to another's.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace zk::db::mutation {

// text as a JSON string, quotes included.
std::string jsonString(std::string_view text);

class RecordFile {
public:
    explicit RecordFile(std::string folder) : m_folder(std::move(folder)) {}
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Adds one line at the end (the caller serialises the calls). A line is
    // written at once and whole: a test process may be killed at any point.
    void append(const std::string& line);

private:
    std::string m_folder;
    pid_t m_pid = 0;  // of the process that opened m_fd
    int m_fd = -1;
};

}  // namespace zk::db::mutation
