// The tests' stand-in of the platform's audit library (see AuditStub.h).
// Built a second time without its entry point (AUDITSTUB_NO_ENTRY), as a
// library that the archive manager loads but cannot use.
#include "tests/support/audit/AuditStub.h"

namespace {
std::vector<AuditStubCall> g_calls;
int g_result = 0;
}  // namespace

extern "C" std::vector<AuditStubCall>* AuditStub_calls() { return &g_calls; }
extern "C" void AuditStub_result(int result) { g_result = result; }

#ifndef AUDITSTUB_NO_ENTRY
// The platform's entry takes C++ strings: it is looked up by its plain name.
extern "C" int auditForSnapCopyCreation(int archGroupId, std::string copyName, std::string libraryName,
                                        std::string mediaAgentName) {
    g_calls.push_back({archGroupId, std::move(copyName), std::move(libraryName), std::move(mediaAgentName)});
    return g_result;
}
#endif
