#include "platform/clients/ArMgrDBInterface.h"

#include <mutex>

namespace {

struct Answer {
    std::mutex lock;
    int result = 0;
    bool isCoreMA = false;
    int questions = 0;
};

Answer& answer() {
    static Answer a;
    return a;
}

}  // namespace

int ArMgrDBInterface::isCoreMAOverrideApplicable(unsigned long, long long, unsigned long, bool& isCoreMA,
                                                 bool& cloudLibraryOnly) {
    std::lock_guard<std::mutex> guard(answer().lock);
    ++answer().questions;
    if (answer().result != 0) return answer().result;
    isCoreMA = answer().isCoreMA;
    cloudLibraryOnly = answer().isCoreMA;
    return 0;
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

void resetCoreMAOverride() {
    std::lock_guard<std::mutex> guard(answer().lock);
    answer().result = 0;
    answer().isCoreMA = false;
    answer().questions = 0;
}

}  // namespace zk::clients
