#pragma once
// The archive-manager client interface: calls into the archive manager of the
// server's other host process (the client daemon "zkd" or the
// media-management process). Ours stands in for that process within this one:
// it records what was passed on, and a test decides what the other side answers.
#include <string>
#include <vector>

#include "platform/net/ExchangeKeyInfo.h"
#include "platform/net/ForgetEncKeysReq.h"

class ArMgrClientAPI {
public:
    // Hands the client daemon a list of finished jobs whose restore keys it
    // drops: 0 when it took the list.
    int forgetEncKeys_ZKD(const ZKA_ForgetEncKeysReq_t& request);
    // Asks the media-management process about a key (ExchangeKeyInfo.h): 0
    // when it answered, ret holding its answer.
    int exchangeKeyInfo(const ExchangeKeyInfoArgs_t& args, ExchangeKeyInfoRet_t& ret);
    // Has the client daemon drop a job's restore keys and a task's
    // pass-phrase: 0 when it took the request.
    int forgetRestoreEncKeys_ZKD(long long jobId, unsigned long long taskId);
    // Has the client daemon remember a restore task's pass-phrase (plain
    // text, "" for none): 0 when it took the request.
    int rememberRestorePassPhrase_ZKD(const char* passPhrase, unsigned long long taskId);
};

namespace zk::clients {

// What the other process was handed, for tests; every call of this process is
// recorded until reset.
struct ArMgrClientRecord {
    struct RestoreForget {
        long long jobId;
        unsigned long long taskId;
    };
    struct PassPhrase {
        std::string passPhrase;
        unsigned long long taskId;
    };
    std::vector<std::vector<ForgetEncKeyInfo_t>> forgetLists;
    std::vector<ExchangeKeyInfoArgs_t> exchanges;
    std::vector<RestoreForget> restoreForgets;
    std::vector<PassPhrase> passPhrases;
};

ArMgrClientRecord arMgrClientRecord();
// The result the other process gives to forgetEncKeys_ZKD from now on (0 by default).
void setForgetEncKeysResult(int result);
// The result the client daemon gives to forgetRestoreEncKeys_ZKD and
// rememberRestorePassPhrase_ZKD from now on (0 by default).
void setRestoreRequestResult(int result);
// What the other process answers to exchangeKeyInfo from now on (by default
// 1: it cannot be reached).
void setExchangeKeyInfoAnswer(int result, const ExchangeKeyInfoRet_t& ret);
// Clears the record and restores the default answers.
void resetArMgrClient();

}  // namespace zk::clients
