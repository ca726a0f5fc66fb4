#pragma once
// A stand-in procedure body that records the inputs and the query time-out of
// every call and answers each with one set row (no row while the answer is
// empty). Tests put it in with ProcedureStandIn and clear what they read
// between cases.
#include <vector>

#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBProcRegistry.h"

namespace zk::test {

inline std::vector<zk::db::DBRowValues> g_recordedInputs;
inline zk::db::DBRowValues g_recordedAnswer;
inline std::vector<int> g_recordedTimeouts;  // seconds

inline int recordingBody(zk::db::ProcCall& call) {
    g_recordedInputs.push_back(call.inputs());
    g_recordedTimeouts.push_back(zk::db::runningCallTimeout());
    if (!g_recordedAnswer.empty()) call.yield(g_recordedAnswer);
    return 0;
}

}  // namespace zk::test
