#include "platform/clients/ArMgrClientAPI.h"

#include <mutex>

namespace {

struct OtherProcess {
    std::mutex lock;
    zk::clients::ArMgrClientRecord record;
    int forgetResult = 0;
};

OtherProcess& otherProcess() {
    static OtherProcess other;
    return other;
}

}  // namespace

int ArMgrClientAPI::forgetEncKeys_ZKD(const ZKA_ForgetEncKeysReq_t& request) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    const ForgetEncKeyInfo_t* entries = request.numEntries > 0 ? request.entries : nullptr;
    other.record.forgetLists.emplace_back(entries, entries ? entries + request.numEntries : nullptr);
    return other.forgetResult;
}

namespace zk::clients {

ArMgrClientRecord arMgrClientRecord() {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    return other.record;
}

void setForgetEncKeysResult(int result) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.forgetResult = result;
}

void resetArMgrClient() {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.record = {};
    other.forgetResult = 0;
}

}  // namespace zk::clients
