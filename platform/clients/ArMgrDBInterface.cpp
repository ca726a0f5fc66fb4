/*
 * Answers the core media agent question and the mangled pair list from one process-wide record
 * instead of a database. The setters store an answer, and later calls of the two ArMgrDBInterface
 * methods hand it out until it is replaced or reset. One mutex guards the whole record, so each
 * call sees a result and its values from the same setting.
 */
#include "platform/clients/ArMgrDBInterface.h"

#include <mutex>

namespace {

struct Answer {
    std::mutex lock;
    int result = 0;
    bool isCoreMA = false;
    int questions = 0;
    int dipResult = 0;
    uint64_t dipStatus = 0;
    std::vector<std::pair<std::string, std::string>> dipPairs;
};

Answer& answer() {
    static Answer a;
    return a;
}

}  // namespace

// The question is counted before the result is looked at, so failed ones count too. On a non-zero
// result both flags stay as the caller had them; otherwise both take the same stored value.
int ArMgrDBInterface::isCoreMAOverrideApplicable(unsigned long, long long, unsigned long, bool& isCoreMA,
                                                 bool& cloudLibraryOnly) {
    std::lock_guard<std::mutex> guard(answer().lock);
    ++answer().questions;
    if (answer().result != 0) return answer().result;
    isCoreMA = answer().isCoreMA;
    cloudLibraryOnly = answer().isCoreMA;
    return 0;
}

// Replaces what pairs held, and does so on a non-zero result too, so a caller can be given a
// partial list with an error.
int ArMgrDBInterface::getMangledDIPList(long long, const char*, std::vector<std::pair<std::string, std::string>>& pairs,
                                        uint64_t& status) {
    std::lock_guard<std::mutex> guard(answer().lock);
    pairs = answer().dipPairs;
    status = answer().dipStatus;
    return answer().dipResult;
}

namespace zk::clients {

void setCoreMAOverrideAnswer(int result, bool isCoreMA) {
    std::lock_guard<std::mutex> guard(answer().lock);
    answer().result = result;
    answer().isCoreMA = isCoreMA;
}

int coreMAOverrideQuestions() {
    std::lock_guard<std::mutex> guard(answer().lock);
    return answer().questions;
}

// Also sets the question count back to zero, but leaves the pair list answer as it is.
void resetCoreMAOverride() {
    std::lock_guard<std::mutex> guard(answer().lock);
    answer().result = 0;
    answer().isCoreMA = false;
    answer().questions = 0;
}

void setMangledDIPListAnswer(int result, uint64_t status, std::vector<std::pair<std::string, std::string>> pairs) {
    std::lock_guard<std::mutex> guard(answer().lock);
    answer().dipResult = result;
    answer().dipStatus = status;
    answer().dipPairs = std::move(pairs);
}

// The setter takes the lock, which is not recursive, so it must not be held here.
void resetMangledDIPListAnswer() { setMangledDIPListAnswer(0, 0, {}); }

}  // namespace zk::clients
