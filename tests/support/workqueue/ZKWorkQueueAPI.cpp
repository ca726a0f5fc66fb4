// The tests' stand-in of the platform's work-queue library (see
// WorkQueueStub.h). Built a second time without its entry point
// (WQSTUB_NO_ENTRY), as a library that the archive manager loads but cannot use.
#include "tests/support/workqueue/WorkQueueStub.h"

namespace {
std::vector<WorkQueueStubCall> g_calls;
bool g_refuse = false;
}  // namespace

extern "C" std::vector<WorkQueueStubCall>* WQStub_calls() { return &g_calls; }
extern "C" void WQStub_refuse(bool refused) { g_refuse = refused; }

#ifndef WQSTUB_NO_ENTRY
extern "C" bool WQAPI_SubmitWorkQueueRequest(int first, int tokenType, int mode, int option, const std::string& params,
                                             DBtran* tran, int seventh, int eighth, int ninth, void* last) {
    g_calls.push_back({first, tokenType, mode, option, params, tran, seventh, eighth, ninth, last != nullptr});
    return !g_refuse;
}
#endif
