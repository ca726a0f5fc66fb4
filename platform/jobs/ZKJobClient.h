#pragma once
// A job as the job manager of the central server shows it to operators. Ours
// keeps a job's pending cause in its job record (JMJobInfo.pendingCause, with
// the arguments as text in failureReason) and logs it.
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
    // (argument vector, alert level, flags) change nothing in ours.
    int setPendingCause(int messageId, const std::vector<std::string>* argVector, bool, int messageType,
                        unsigned long long streamContext, int copyId, int, bool, int alertLevel, int causeFlags, int,
                        int);

private:
    long long m_jobId = 0;
    std::vector<std::string> m_args;
};
