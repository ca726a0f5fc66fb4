#pragma once
// The archive-manager client interface: calls into the archive manager of the
// server's other host process (the client daemon "zkd" or the
// media-management process). Ours stands in for that process within this one:
// it records what was passed on, and a test decides what the other side answers.
#include <vector>

#include "platform/net/ForgetEncKeysReq.h"

class ArMgrClientAPI {
public:
    // Hands the client daemon a list of finished jobs whose restore keys it
    // drops: 0 when it took the list.
    int forgetEncKeys_ZKD(const ZKA_ForgetEncKeysReq_t& request);
};

namespace zk::clients {

// What the other process was handed, for tests; every call of this process is
// recorded until reset.
struct ArMgrClientRecord {
    std::vector<std::vector<ForgetEncKeyInfo_t>> forgetLists;
};

ArMgrClientRecord arMgrClientRecord();
// The result the other process gives to forgetEncKeys_ZKD from now on (0 by default).
void setForgetEncKeysResult(int result);
// Clears the record and restores the default answers.
void resetArMgrClient();

}  // namespace zk::clients
