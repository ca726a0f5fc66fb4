#pragma once
// The job manager's task interface. The stand-in keeps the latest 64 requests
// it was given, answers each with one new job id, and lets a test set the
// answer to the next request. Job options are read from the job manager's
// table. The task of a running job (EvAdmTask, EvBkpTask) is opened by job id
// and reads that job's options, storage policy and copy from the same table
// (the job manager writes them when it starts the job; tests seed them).
#include <mutex>
#include <string>
#include <vector>

class DBtran;

class EvTask {
public:
    EvTask(int, int, void*, bool flag) : m_flag(flag) {}
    virtual ~EvTask() = default;

    // Options of the job's task (0 when the object was not opened on a job).
    // An option of the task: 0 with value, else the read's status (100 when
    // the job has no such option). A bool option is set when its number is not 0.
    int getOptionULong(int optionId, unsigned long long& value) const;
    int getOptionBool(int optionId, bool& value) const;
    // A list-of-texts option: 0 with the texts in order (possibly none), else
    // the read's status (100 when the job has no such option).
    int getOptionStringList(int optionId, std::vector<std::string>& values) const;
    // Writes a number option of the job's task back to the job manager: 0, 1
    // when the write failed, or 100 when the object was not opened on a job.
    int setOptionULong(int optionId, unsigned long long value);
    // Test hook: the next option write fails.
    static void failNextOptionWrite();
    // The GUI sequence number (option 140001); 0 when missing.
    long long getSequenceNumber() const;
    // The storage policy and copy the job runs on; 0 when the task has none.
    unsigned long long getPolicyId() const;
    unsigned long long getCopyId() const;

    // Test hooks standing for the job manager: record an option, or the
    // storage policy and copy, of a job's task. True when written.
    static bool seedTaskOption(long long jobId, int optionId, long long value);
    static bool seedTaskPolicy(long long jobId, long long policyId, long long copyId);
    static bool seedTaskOptionTexts(long long jobId, int optionId, const std::vector<std::string>& values);

    // Submits a serialised task request: 0 with the created jobs in jobIds (the
    // first is the task's job), or an error code with its text.
    int TaskRequest(const std::string& request, std::vector<long long>& jobIds, int& out, unsigned long userId,
                    std::string& errorText, int caller, int, int, bool, bool);

    struct Submitted {
        std::string request;
        unsigned long userId;
        int caller = 0;                     // the caller's constant
        int numbers[2] = {0, 0};            // the two numbers after it
        bool flags[2] = {false, false};     // and the two flags
        bool taskFlag = false;              // the flag the task object was built with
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

    // Creates the storage policy's default backup copy (snap-to-tape) schedule
    // on the transaction: true with taskId set. The schedule text is the job
    // manager's and not read here. A failure set with failNext refuses it.
    static bool createDefaultSnapToTapeScheduleForSnapCopy(int kind, int archGroupId, const std::string& policyName,
                                                           const std::string& scheduleText, int& taskId,
                                                           DBtran* tran);
    // Test hook: the kind the last such schedule was asked for with (0 before any).
    static int lastScheduleKind();

protected:
    explicit EvTask(long long jobId) : m_jobId(jobId) {}

private:
    int readNumber(const std::string& optionName, long long& value) const;

    long long m_jobId = 0;
    bool m_flag = false;
};

// The task of an administrative job (auxiliary copy, verification, ...).
class EvAdmTask : public EvTask {
public:
    EvAdmTask(long long jobId, int, void*) : EvTask(jobId) {}
};

// The task of a backup job.
class EvBkpTask : public EvTask {
public:
    EvBkpTask(long long jobId, int, void*) : EvTask(jobId) {}
};
