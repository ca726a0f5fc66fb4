#pragma once
// The client of the central server's archive-check accounting: how much data
// a verification job has processed, per copy and stream. The stand-in keeps
// no accounting of its own: it records what each client is told in this
// process, for tests, and answers every call with 0.
#include <string>
#include <vector>

#include "platform/jobs/JobEnums.h"

class ZKArchCheckClient {
public:
    // Attaches to the accounting of a job on the central server hxName.
    int init(ZKOpType opType, const std::string& hxName, long long jobId, const char* text);
    // Data processed on one stream of a copy.
    int setStreamDataProcessed2(int copyId, int streamNum, int streamContext, long long applicationSize,
                                long long archCheckArg);
    // Data processed on a copy, with the backup size behind it.
    int addDataProcessed2(long long copyId, long long applicationSize, long long archCheckArg, long long backupSize);
    // Hands the stream's accounting to the central server.
    int updateInfo(int copyId, int streamNum, bool final);

    // One call as it was made: the operation's name, the job of the client
    // (0 before init) and the numbers passed, in order (a bool as 0 or 1).
    struct Told {
        std::string operation;
        long long jobId = 0;
        std::vector<long long> values;
        std::string text;  // init: the host name

        bool operator==(const Told&) const = default;
    };
    // Test hooks: the latest 64 calls, and forgetting them.
    static std::vector<Told> told();
    static void reset();

private:
    void record(const char* operation, std::vector<long long> values, std::string text = std::string());

    long long m_jobId = 0;
};
