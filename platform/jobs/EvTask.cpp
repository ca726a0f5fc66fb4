/*
 * Stands in for the job manager with two separate stores. Submitted requests, the next job id and
 * the prepared answers live in one process-wide queue behind a mutex. Job options are rows of
 * JMJobOptions: the member getters find them by option name through readNumber, the static
 * getOptionInt by option number. The seed functions and setOptionULong write those rows, so a job
 * must be seeded before a task opened on it can read anything.
 */
#include "platform/jobs/EvTask.h"

#include <atomic>
#include <utility>

#include "platform/base/LocalDeployment.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBValue.h"

namespace {

// The stand-in keeps only the latest requests, for inspection.
constexpr size_t kKeptRequests = 64;

// The lock guards every field. failCode and withoutJobs are one-shot: the call that uses one up
// resets it.
struct Queue {
    std::mutex lock;
    std::vector<EvTask::Submitted> submitted;
    long long nextJobId = 100000;
    int failCode = 0;
    std::string failText;
    bool withoutJobs = false;
    int scheduleKind = 0;
};

// Built on first use and shared by the whole process; callers take its lock before touching a
// field.
Queue& queue() {
    static Queue q;
    return q;
}

}  // namespace

// A prepared failure is checked first, so a refused request is not recorded, takes no job id and
// leaves a pending answer without jobs for the next request. New ids are appended to jobIds, which
// is not cleared here: the first accepted request adds 100000, the next 100001.
int EvTask::TaskRequest(const std::string& request, std::vector<long long>& jobIds, int& out, unsigned long userId,
                        std::string& errorText, int caller, int number1, int number2, bool flag1, bool flag2) {
    Queue& q = queue();
    std::lock_guard<std::mutex> guard(q.lock);
    out = 0;
    if (q.failCode != 0) {
        const int code = q.failCode;
        errorText = q.failText;
        q.failCode = 0;
        return code;
    }
    // Drops the oldest request before adding, so the list never exceeds kKeptRequests.
    if (q.submitted.size() == kKeptRequests) q.submitted.erase(q.submitted.begin());
    q.submitted.push_back({request, userId, caller, {number1, number2}, {flag1, flag2}, m_flag});
    // The request is already recorded at this point; only the job id is withheld, and the counter
    // does not move.
    if (q.withoutJobs) {
        q.withoutJobs = false;
        return 0;
    }
    jobIds.push_back(q.nextJobId++);
    return 0;
}

int EvTask::lastScheduleKind() {
    std::lock_guard<std::mutex> guard(queue().lock);
    return queue().scheduleKind;
}

std::vector<EvTask::Submitted> EvTask::submitted() {
    std::lock_guard<std::mutex> guard(queue().lock);
    return queue().submitted;
}

// Also disarms the prepared answers, but leaves the job id counter and the last schedule kind, so
// ids keep rising across clears.
void EvTask::clearSubmitted() {
    std::lock_guard<std::mutex> guard(queue().lock);
    queue().submitted.clear();
    queue().failCode = 0;
    queue().withoutJobs = false;
}

// Code 0 means no failure is pending, so passing it disarms an earlier one.
void EvTask::failNext(int code, const std::string& text) {
    std::lock_guard<std::mutex> guard(queue().lock);
    queue().failCode = code;
    queue().failText = text;
}

void EvTask::answerNextWithoutJobs() {
    std::lock_guard<std::mutex> guard(queue().lock);
    queue().withoutJobs = true;
}

int EvTask::getOptionInt(long long jobId, int optionId, int& value) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr,
                                       "SELECT numValue FROM JMJobOptions WHERE jobId = ?1 AND quadrelId = ?2"
                                       " AND optionType = ?3 LIMIT 1",
                                       {jobId, kLocalDeployment, static_cast<long long>(optionId)}, row);
    if (rc == 0) value = static_cast<int>(zk::db::asInt64(row[0]));
    return rc;
}

// Notes the kind even when the call is then refused. The pending failure is the same one
// TaskRequest uses, so whichever runs first consumes it. The lock is released before the database
// work starts.
bool EvTask::createDefaultSnapToTapeScheduleForSnapCopy(int kind, int archGroupId, const std::string&,
                                                       const std::string&, int& taskId, DBtran* tran) {
    {
        std::lock_guard<std::mutex> guard(queue().lock);
        queue().scheduleKind = kind;
        if (std::exchange(queue().failCode, 0) != 0) return false;
    }
    constexpr long long kBackupCopySchedule = 2;
    if (zk::db::execStatement(tran, "INSERT INTO TM_Task (taskType, archGroupId) VALUES (?, ?)",
                              {kBackupCopySchedule, static_cast<long long>(archGroupId)}) != 0)
        return false;
    zk::db::DBRowValues row;
    // Reads the new row's id back on the same transaction as the highest one for this group and
    // type, which relies on task ids rising.
    if (zk::db::queryOneRow(tran, "SELECT MAX(taskId) FROM TM_Task WHERE archGroupId = ? AND taskType = ?",
                            {static_cast<long long>(archGroupId), kBackupCopySchedule}, row) != 0)
        return false;
    taskId = static_cast<int>(zk::db::asInt64(row[0]));
    return true;
}

namespace {

// The job manager keeps a task's values as named options of its job; the
// storage policy and copy under names of their own, numbered options under
// their number.
constexpr const char* kPolicyName = "TaskStoragePolicyId";
constexpr const char* kCopyName = "TaskStoragePolicyCopyId";

// Option 140001 is stored under "TaskOption140001".
std::string optionName(int optionId) { return "TaskOption" + std::to_string(optionId); }

bool writeNumber(long long jobId, int optionType, const std::string& name, long long value) {
    return zk::db::execStatement(nullptr,
                                 "INSERT OR REPLACE INTO JMJobOptions (jobId, quadrelId, optionType, optionName,"
                                 " numValue, textValue) VALUES (?, ?, ?, ?, ?, '')",
                                 {jobId, kLocalDeployment, optionType, name, value}) == 0;
}

// A list-of-texts option is a row of its own name that holds the count, and
// one row per text, named after it with the text's position.
std::string listItemName(int optionId, long long position) {
    // For option 7 the count is in "TaskOption7" and the first text in "TaskOption7.0".
    return optionName(optionId) + "." + std::to_string(position);
}

// The text's position goes into numValue, which the list reader does not use; it finds each text
// by its name.
bool writeText(long long jobId, int optionType, const std::string& name, long long position,
               const std::string& text) {
    return zk::db::execStatement(nullptr,
                                 "INSERT OR REPLACE INTO JMJobOptions (jobId, quadrelId, optionType, optionName,"
                                 " numValue, textValue) VALUES (?, ?, ?, ?, ?, ?)",
                                 {jobId, kLocalDeployment, optionType, name, position, text}) == 0;
}

}  // namespace

// Job id 0 marks an object built without a job, answered with 100 before any query. The value is
// written only on success, which lets callers preset a default.
int EvTask::readNumber(const std::string& name, long long& value) const {
    if (m_jobId == 0) return 100;
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(
        nullptr, "SELECT numValue FROM JMJobOptions WHERE jobId = ? AND quadrelId = ? AND optionName = ?",
        {m_jobId, kLocalDeployment, name}, row);
    if (rc == 0) value = zk::db::asInt64(row[0]);
    return rc;
}

// The signed number is converted back to unsigned, undoing the conversion in setOptionULong: the
// largest 64-bit value is written as -1 and returns as itself.
int EvTask::getOptionULong(int optionId, unsigned long long& value) const {
    long long number = 0;
    const int rc = readNumber(optionName(optionId), number);
    if (rc == 0) value = static_cast<unsigned long long>(number);
    return rc;
}

int EvTask::getOptionBool(int optionId, bool& value) const {
    long long number = 0;
    const int rc = readNumber(optionName(optionId), number);
    if (rc == 0) value = number != 0;
    return rc;
}

// Reads the count, then that many texts by name: a count of 2 reads positions 0 and 1. The list is
// cleared only once the count is known, so a missing option leaves it untouched, while a failure
// at a later text leaves those already read.
int EvTask::getOptionStringList(int optionId, std::vector<std::string>& values) const {
    long long count = 0;
    int rc = readNumber(optionName(optionId), count);
    if (rc != 0) return rc;
    values.clear();
    for (long long position = 0; position < count; ++position) {
        zk::db::DBRowValues row;
        rc = zk::db::queryOneRow(
            nullptr, "SELECT textValue FROM JMJobOptions WHERE jobId = ? AND quadrelId = ? AND optionName = ?",
            {m_jobId, kLocalDeployment, listItemName(optionId, position)}, row);
        if (rc != 0) return rc;
        values.push_back(zk::db::asText(row[0]));
    }
    return 0;
}

namespace {
// Atomic because it is set and consumed outside the queue's lock.
std::atomic<bool> nextOptionWriteFails{false};
}  // namespace

void EvTask::failNextOptionWrite() { nextOptionWriteFails = true; }

int EvTask::setOptionULong(int optionId, unsigned long long value) {
    if (m_jobId == 0) return 100;
    // The exchange consumes the prepared failure, so only one write fails. The job check comes
    // first, so an object without a job does not use it up.
    if (nextOptionWriteFails.exchange(false)) return 1;
    return writeNumber(m_jobId, optionId, optionName(optionId), static_cast<long long>(value)) ? 0 : 1;
}

// The read's status can be ignored because value stays 0 when the read fails.
long long EvTask::getSequenceNumber() const {
    unsigned long long value = 0;
    getOptionULong(140001, value);
    return static_cast<long long>(value);
}

// Any failed read gives 0, not just a missing row.
unsigned long long EvTask::getPolicyId() const {
    long long value = 0;
    return readNumber(kPolicyName, value) == 0 ? static_cast<unsigned long long>(value) : 0;
}

unsigned long long EvTask::getCopyId() const {
    long long value = 0;
    return readNumber(kCopyName, value) == 0 ? static_cast<unsigned long long>(value) : 0;
}

// Writes directly, so a failure prepared with failNextOptionWrite does not affect seeding.
bool EvTask::seedTaskOption(long long jobId, int optionId, long long value) {
    return writeNumber(jobId, optionId, optionName(optionId), value);
}

// Both rows carry option type 0 and are told apart by name; the copy is not written if the policy
// fails.
bool EvTask::seedTaskPolicy(long long jobId, long long policyId, long long copyId) {
    return writeNumber(jobId, 0, kPolicyName, policyId) && writeNumber(jobId, 0, kCopyName, copyId);
}

// The count bounds what is read back: after seeding three texts and then one, the reader stops at
// position 0 whatever rows remain beyond it.
bool EvTask::seedTaskOptionTexts(long long jobId, int optionId, const std::vector<std::string>& values) {
    const long long count = static_cast<long long>(values.size());
    if (!writeNumber(jobId, optionId, optionName(optionId), count)) return false;
    for (long long position = 0; position < count; ++position)
        if (!writeText(jobId, optionId, listItemName(optionId, position), position, values[position])) return false;
    return true;
}
