#pragma once
// The stand-in of the platform's audit library "libVuVorodava.so", built with
// the tests: it records every snapshot-copy creation reported to it and
// answers with the result a test sets (0 by default). A test holds an
// AuditStub, which keeps the library loaded and names its folder in the
// settings for as long as it lives.
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"

struct AuditStubCall {
    int archGroupId;
    std::string copyName, libraryName, mediaAgentName;
    bool operator==(const AuditStubCall&) const = default;
};

namespace zk::test {

class AuditStub {
public:
    // folder: the folder of the stand-in (ARCHMGR_AUDIT_STUB_DIR for the one
    // with its entry point).
    explicit AuditStub(const std::string& folder) {
        zk::settings::set("Platform", "LIBRARY_DIR", folder);
        m_handle = dlopen((folder + "/libVuVorodava.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) throw std::runtime_error(std::string("cannot load the audit stand-in: ") + dlerror());
        m_calls = reinterpret_cast<std::vector<AuditStubCall>* (*)()>(dlsym(m_handle, "AuditStub_calls"));
        m_result = reinterpret_cast<void (*)(int)>(dlsym(m_handle, "AuditStub_result"));
        if (!m_calls || !m_result) throw std::runtime_error("the audit stand-in lacks its test entries");
        m_calls()->clear();
        m_result(0);
    }
    ~AuditStub() {
        zk::settings::erase("Platform", "LIBRARY_DIR");
        dlclose(m_handle);
    }
    AuditStub(const AuditStub&) = delete;
    AuditStub& operator=(const AuditStub&) = delete;

    const std::vector<AuditStubCall>& calls() const { return *m_calls(); }
    void answer(int result) { m_result(result); }

private:
    void* m_handle = nullptr;
    std::vector<AuditStubCall>* (*m_calls)() = nullptr;
    void (*m_result)(int) = nullptr;
};

}  // namespace zk::test
