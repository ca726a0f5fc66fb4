#include "platform/jobs/EvTask.h"

#include "platform/db/DBQuery.h"
#include "platform/db/DBValue.h"

namespace {

// The stand-in keeps only the latest requests, for inspection.
constexpr size_t kKeptRequests = 64;

struct Queue {
    std::mutex lock;
    std::vector<EvTask::Submitted> submitted;
    long long nextJobId = 100000;
    int failCode = 0;
    std::string failText;
    bool withoutJobs = false;
};

Queue& queue() {
    static Queue q;
    return q;
}

}  // namespace

int EvTask::TaskRequest(const std::string& request, std::vector<long long>& jobIds, int& out, unsigned long userId,
                        std::string& errorText, int, int, int, bool, bool) {
    Queue& q = queue();
    std::lock_guard<std::mutex> guard(q.lock);
    out = 0;
    if (q.failCode != 0) {
        const int code = q.failCode;
        errorText = q.failText;
        q.failCode = 0;
        return code;
    }
    if (q.submitted.size() == kKeptRequests) q.submitted.erase(q.submitted.begin());
    q.submitted.push_back({request, userId});
    if (q.withoutJobs) {
        q.withoutJobs = false;
        return 0;
    }
    jobIds.push_back(q.nextJobId++);
    return 0;
}

std::vector<EvTask::Submitted> EvTask::submitted() {
    std::lock_guard<std::mutex> guard(queue().lock);
    return queue().submitted;
}

void EvTask::clearSubmitted() {
    std::lock_guard<std::mutex> guard(queue().lock);
    queue().submitted.clear();
    queue().failCode = 0;
    queue().withoutJobs = false;
}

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
    constexpr long long kLocalDeployment = 2;
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(nullptr,
                                       "SELECT numValue FROM JMJobOptions WHERE jobId = ?1 AND quadrelId = ?2"
                                       " AND optionType = ?3 LIMIT 1",
                                       {jobId, kLocalDeployment, static_cast<long long>(optionId)}, row);
    if (rc == 0) value = static_cast<int>(zk::db::asInt64(row[0]));
    return rc;
}
