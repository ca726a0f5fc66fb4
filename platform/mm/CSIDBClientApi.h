#pragma once
// The client of a dedup store's engine (SIDB): how far the verification of
// its database has come and how far the compaction of its data. The stand-in
// reaches no engine: each engine answers what a test scripted for it, and
// every call is recorded in this process. An engine without a script cannot
// be initialised. Every operation returns 0 or an error code.
#include <string>
#include <vector>

class EvDebug;

class CSIDBClientApi {
public:
    explicit CSIDBClientApi(EvDebug* log) {}

    // Finds the engine's configuration; the other operations need it first.
    int InitializeByEngineId(int engineId);
    int ConnectGroup(int groupId);
    // The highest chunk id that the verification has reached, and two further
    // values of the engine's progress.
    int GetDVMaxChunkIdVerified(unsigned long long& maxChunkId, unsigned long long& secondValue, int& thirdValue);
    // Chunks to be compacted, compacted, and compacted with a gain of space.
    int GetCompactionProgress(unsigned long long& toBeCompacted, unsigned long long& compacted,
                              unsigned long long& withDataGain);
    // The text of an error code of these operations.
    std::string GetErrorString(int code);

    // What an engine answers: the result of each operation and its values.
    struct Engine {
        int initializeResult = 0;
        int connectResult = 0;
        int maxChunkResult = 0;
        unsigned long long maxChunkId = 0;
        unsigned long long secondValue = 0;
        int thirdValue = 0;
        int compactionResult = 0;
        unsigned long long toBeCompacted = 0;
        unsigned long long compacted = 0;
        unsigned long long withDataGain = 0;
    };
    // One call as it was made: the operation's name and the engine (0 before
    // initialisation).
    struct Call {
        std::string operation;
        int engineId = 0;
    };
    // Error code of an engine without a script, and of a call before initialisation.
    static constexpr int kUnknownEngine = 2;

    // Test hooks: script an engine, the calls so far, forgetting both.
    static void script(int engineId, const Engine& answers);
    static std::vector<Call> calls();
    static void reset();

private:
    int m_engineId = 0;
};
