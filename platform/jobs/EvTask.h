#pragma once
// The job manager's task interface. The stand-in keeps the latest 64 requests
// it was given, answers each with one new job id, and lets a test set the
// answer to the next request. Job options are read from the job manager's
// table.
#include <mutex>
#include <string>
#include <vector>

class EvTask {
public:
    EvTask(int, int, void*, bool) {}

    // Submits a serialised task request: 0 with the created jobs in jobIds (the
    // first is the task's job), or an error code with its text.
    int TaskRequest(const std::string& request, std::vector<long long>& jobIds, int& out, unsigned long userId,
                    std::string& errorText, int caller, int, int, bool, bool);

    struct Submitted {
        std::string request;
        unsigned long userId;
    };
    // Test hooks: the requests submitted so far, and the answer to the next one.
    static std::vector<Submitted> submitted();
    static void clearSubmitted();
    static void failNext(int code, const std::string& text);
    static void answerNextWithoutJobs();

    // A number option of a running job (the job manager's JMJobOptions rows
    // of the local deployment, by option id): 0 with value, 100 when the job
    // has no such option, or the database's error.
    static int getOptionInt(long long jobId, int optionId, int& value);
};
