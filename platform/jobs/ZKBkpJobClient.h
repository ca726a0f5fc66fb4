#pragma once
// A running job as the job manager lets a component end it. Ours writes the
// ending state into the job's record (JMJobInfo.state) and logs it.
#include <string>

class ZKBkpJobClient {
public:
    // Attaches to the job of the central server hxName: 0.
    int init(const std::string& hxName, long long jobId, int, int platformType, bool, void*);
    // Ends the job in state: 0, or the database result.
    int complete(int state, int reason, int, int);

private:
    long long m_jobId = 0;
};
