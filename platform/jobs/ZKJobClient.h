#pragma once
// A job as the job manager of the central server shows it to operators. Ours
// keeps a job's pending cause in its job record (JMJobInfo.pendingCause, with
// the arguments as text in failureReason) and logs it; it also records what
// each client is told in this process, for tests.
#include <string>
#include <vector>

class ZKJobClient {
public:
    // Attaches to the job of the central server hxName: 0.
    int init(const std::string& hxName, int platformType, long long jobId);

    ZKJobClient& operator<<(int value);
    ZKJobClient& operator<<(long long value);
    ZKJobClient& operator<<(const char* text);

    // Sets the job's pending cause with the arguments appended so far, then
    // clears them: 0, or the database result.
    int setPendingCause(int messageId, int messageType);
    // The form of the chunk handlers' reports: the same, for the stream and
    // copy of the reporting reader. The job controller's further values
    // (argument vector, alert level, flags) change nothing in ours; they are
    // only recorded.
    int setPendingCause(int messageId, const std::vector<std::string>* argVector, bool, int messageType,
                        unsigned long long streamContext, int copyId, int, bool, int alertLevel, int causeFlags, int,
                        int);

    // One call as it was made: the operation's name, the job of the client
    // (0 before init) and the numbers passed, in order (a bool as 0 or 1, an
    // argument vector as 1 when there is one); init's host name.
    struct Told {
        std::string operation;
        long long jobId = 0;
        std::vector<long long> values;
        std::string text;

        bool operator==(const Told&) const = default;
    };
    // Test hooks: the latest 64 calls, and forgetting them.
    static std::vector<Told> told();
    static void reset();

private:
    int writePendingCause(int messageId, int messageType);
    void record(const char* operation, std::vector<long long> values, std::string text = std::string());

    long long m_jobId = 0;
    std::vector<std::string> m_args;
};
