/*
 * Plays scripted engines from one process-wide table. Each operation goes through answer(), which
 * records the call and looks up the script under the client's engine id, so InitializeByEngineId
 * has to succeed before the other operations can find one. Scripts and recorded calls are shared
 * by all clients and guarded by one mutex.
 */
#include "platform/mm/CSIDBClientApi.h"

#include <map>
#include <mutex>
#include <optional>

namespace {

struct Engines {
    std::mutex lock;
    std::map<int, CSIDBClientApi::Engine> scripts;
    std::vector<CSIDBClientApi::Call> calls;
};

Engines& engines() {
    static Engines instance;
    return instance;
}

// Records the call; the engine's script when it has one.
std::optional<CSIDBClientApi::Engine> answer(const char* operation, int engineId) {
    Engines& e = engines();
    std::lock_guard<std::mutex> hold(e.lock);
    e.calls.push_back({operation, engineId});
    const auto found = e.scripts.find(engineId);
    // Id 0 marks a client that is not initialised, so a script stored under 0 is not used. The
    // call has been recorded by now, whether or not a script is found.
    if (engineId == 0 || found == e.scripts.end()) return std::nullopt;
    return found->second;
}

}  // namespace

int CSIDBClientApi::InitializeByEngineId(int engineId) {
    const auto engine = answer("InitializeByEngineId", engineId);
    if (!engine) return kUnknownEngine;
    // The id is kept only on success: after a failed attempt the client stays on its earlier
    // engine, or on 0, where later operations get kUnknownEngine.
    if (engine->initializeResult == 0) m_engineId = engineId;
    return engine->initializeResult;
}

int CSIDBClientApi::ConnectGroup(int) {
    const auto engine = answer("ConnectGroup", m_engineId);
    return engine ? engine->connectResult : kUnknownEngine;
}

int CSIDBClientApi::GetDVMaxChunkIdVerified(unsigned long long& maxChunkId, unsigned long long& secondValue,
                                            int& thirdValue) {
    const auto engine = answer("GetDVMaxChunkIdVerified", m_engineId);
    if (!engine) return kUnknownEngine;
    // A scripted failure returns before the outputs are written, so the caller's variables keep
    // their values.
    if (engine->maxChunkResult != 0) return engine->maxChunkResult;
    maxChunkId = engine->maxChunkId;
    secondValue = engine->secondValue;
    thirdValue = engine->thirdValue;
    return 0;
}

int CSIDBClientApi::GetCompactionProgress(unsigned long long& toBeCompacted, unsigned long long& compacted,
                                          unsigned long long& withDataGain) {
    const auto engine = answer("GetCompactionProgress", m_engineId);
    if (!engine) return kUnknownEngine;
    if (engine->compactionResult != 0) return engine->compactionResult;
    toBeCompacted = engine->toBeCompacted;
    compacted = engine->compacted;
    withDataGain = engine->withDataGain;
    return 0;
}

std::string CSIDBClientApi::GetErrorString(int code) {
    return code == kUnknownEngine ? "dedup engine not found" : "dedup engine error " + std::to_string(code);
}

void CSIDBClientApi::script(int engineId, const Engine& answers) {
    std::lock_guard<std::mutex> hold(engines().lock);
    engines().scripts[engineId] = answers;
}

std::vector<CSIDBClientApi::Call> CSIDBClientApi::calls() {
    std::lock_guard<std::mutex> hold(engines().lock);
    return engines().calls;
}

void CSIDBClientApi::reset() {
    std::lock_guard<std::mutex> hold(engines().lock);
    engines().scripts.clear();
    engines().calls.clear();
}
