#pragma once
// The stand-in of the platform's work-queue library "libZKWorkQueueAPI.so",
// built with the tests: it records every token submitted to it and accepts
// them unless told to refuse. A test holds a WorkQueueStub, which keeps the
// library loaded (so that its record outlives the handles of the
// submissions) and names its folder in the settings for as long as it lives.
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"

class DBtran;

// One call of the entry, its ten arguments in order (the transaction and
// the last pointer as whether they were set).
struct WorkQueueStubCall {
    int first, tokenType, mode, option;
    std::string params;
    const DBtran* tran;
    int seventh, eighth, ninth;
    bool lastSet;
};

namespace zk::test {

class WorkQueueStub {
public:
    // folder: the folder of the stand-in (ARCHMGR_WORKQUEUE_STUB_DIR for the
    // one with its entry point).
    explicit WorkQueueStub(const std::string& folder) {
        zk::settings::set("Platform", "LIBRARY_DIR", folder);
        m_handle = dlopen((folder + "/libZKWorkQueueAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) throw std::runtime_error(std::string("cannot load the work-queue stand-in: ") + dlerror());
        m_calls = reinterpret_cast<std::vector<WorkQueueStubCall>* (*)()>(dlsym(m_handle, "WQStub_calls"));
        m_refuse = reinterpret_cast<void (*)(bool)>(dlsym(m_handle, "WQStub_refuse"));
        if (!m_calls || !m_refuse) throw std::runtime_error("the work-queue stand-in lacks its test entries");
        m_calls()->clear();
        m_refuse(false);
    }
    ~WorkQueueStub() {
        zk::settings::erase("Platform", "LIBRARY_DIR");
        dlclose(m_handle);
    }
    WorkQueueStub(const WorkQueueStub&) = delete;
    WorkQueueStub& operator=(const WorkQueueStub&) = delete;

    const std::vector<WorkQueueStubCall>& calls() const { return *m_calls(); }
    void refuse(bool refused) { m_refuse(refused); }

private:
    void* m_handle = nullptr;
    std::vector<WorkQueueStubCall>* (*m_calls)() = nullptr;
    void (*m_refuse)(bool) = nullptr;
};

}  // namespace zk::test
