/*
 * Answers the client requests within this process: each request stores a copy of its arguments in
 * a shared record and returns a result set beforehand. The functions in zk::clients set those
 * results, hand out the record and put everything back to its starting state. One mutex covers the
 * record and the results, so requests and settings may come from different threads.
 */
#include "platform/clients/ArMgrClientAPI.h"

#include <mutex>

namespace {

struct OtherProcess {
    std::mutex lock;
    zk::clients::ArMgrClientRecord record;
    int forgetResult = 0;
    int restoreRequestResult = 0;
    // Not 0 at the start, so exchangeKeyInfo fails and leaves ret alone until
    // setExchangeKeyInfoAnswer supplies an answer.
    int exchangeResult = 1;
    ExchangeKeyInfoRet_t exchangeAnswer;
};

OtherProcess& otherProcess() {
    // A local static is built on first use, and C++ makes that thread-safe, so requests made
    // during static initialisation find it ready.
    static OtherProcess other;
    return other;
}

}  // namespace

int ArMgrClientAPI::forgetEncKeys_ZKD(const ZKA_ForgetEncKeysReq_t& request) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    // A count of 0 or less is treated as no entries, whatever the pointer holds. The request is
    // still recorded, as an empty list, so the number of lists equals the number of calls.
    const ForgetEncKeyInfo_t* entries = request.numEntries > 0 ? request.entries : nullptr;
    other.record.forgetLists.emplace_back(entries, entries ? entries + request.numEntries : nullptr);
    return other.forgetResult;
}

int ArMgrClientAPI::exchangeKeyInfo(const ExchangeKeyInfoArgs_t& args, ExchangeKeyInfoRet_t& ret) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.record.exchanges.push_back(args);
    // ret is written only for result 0; with another result the caller's structure keeps what it
    // held.
    if (other.exchangeResult == 0) ret = other.exchangeAnswer;
    return other.exchangeResult;
}

int ArMgrClientAPI::forgetRestoreEncKeys_ZKD(long long jobId, unsigned long long taskId) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.record.restoreForgets.push_back({jobId, taskId});
    // This result is shared with rememberRestorePassPhrase_ZKD, so setRestoreRequestResult changes
    // the answer of both.
    return other.restoreRequestResult;
}

int ArMgrClientAPI::rememberRestorePassPhrase_ZKD(const char* passPhrase, unsigned long long taskId) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    // Null is recorded as an empty text, because a string must not be built from a null pointer.
    other.record.passPhrases.push_back({passPhrase ? passPhrase : "", taskId});
    return other.restoreRequestResult;
}

namespace zk::clients {

void setExchangeKeyInfoAnswer(int result, const ExchangeKeyInfoRet_t& ret) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.exchangeResult = result;
    other.exchangeAnswer = ret;
}

ArMgrClientRecord arMgrClientRecord() {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    // The copy is made while the lock is held, so the caller can read it freely while further
    // requests arrive.
    return other.record;
}

void setForgetEncKeysResult(int result) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.forgetResult = result;
}

void setRestoreRequestResult(int result) {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.restoreRequestResult = result;
}

void resetArMgrClient() {
    OtherProcess& other = otherProcess();
    std::lock_guard<std::mutex> hold(other.lock);
    other.record = {};
    other.forgetResult = 0;
    other.restoreRequestResult = 0;
    // Must match the initial value in OtherProcess, or a reset would leave exchanges succeeding
    // with an empty answer.
    other.exchangeResult = 1;
    other.exchangeAnswer = {};
}

}  // namespace zk::clients
