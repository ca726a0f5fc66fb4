#pragma once
// Runs a program as a child process with an argument vector: no shell ever
// reads the arguments, so no value in them can be taken as a command.
#include <string>
#include <vector>

class ZkProcess {
public:
    static constexpr int kCannotStart = -1;  // the program could not be started
    static constexpr int kTimedOut = -2;     // killed (with its process group) when the time-out passed

    // Runs argv[0] (a path) with argv, writes input to its standard input and
    // then closes it, and waits for it to end, at most timeoutMs milliseconds.
    // output gets what it wrote to its standard output, errorOutput (when not
    // null) what it wrote to its standard error. The result is 0 when it ran
    // and exited with 0, its exit status when not 0, 128 + the signal when a
    // signal ended it, or one of the codes above.
    static int system(const std::vector<std::string>& argv, const std::string& input, std::string& output,
                      std::string* errorOutput, int timeoutMs);
};
