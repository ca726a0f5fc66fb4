#pragma once
// What the job manager was told of the waiting streams of jobs
// (ZKManageDBForJM::updateWaitingStream). Ours stands in for the job manager
// within this process: every call is recorded until reset, for tests.
#include <string>
#include <vector>

namespace zk::jobs {

// One waiting stream pair of a job, as it was handed over.
struct WaitingStream {
    long long jobId = 0;
    int jobType = 0;
    int archGroupId = 0;
    int srcCopyId = 0;
    int srcStream = 0;
    int srcRCId = 0;
    std::string text;
    long long totalData = 0;
    int destCopyId = 0;
    int destStream = 0;
    int destRCId = 0;
    bool withMessages = false;  // a message list was passed
    int quadrelId = 0;
};

std::vector<WaitingStream> waitingStreams();
void resetWaitingStreams();

}  // namespace zk::jobs
