#pragma once
// The replication handler's reports, completion check and attempt end under
// test: a handler whose job, copy and destination copies the test sets, on
// the replication fixture, with retry pauses recorded instead of slept.
#include <cstdint>
#include <string>
#include <vector>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace reportstest {

using namespace replicatetest;

class ReportsHandler : public AMChunkReplicateHandler {
public:
    // The job of the handler: for one copy (0: all) with these destination copies.
    void forJob(int jobId, int copyId, const std::vector<int>& destinationCopies) {
        m_jobId = jobId;
        m_archGroupId = kPolicy;
        m_archCopyId = copyId;
        for (int copy : destinationCopies) m_copyInfoMap[copy].archGroupId = kPolicy;
    }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    void addMessageArgument(int value) { m_messageContainer << value; }
    size_t messageArguments() const { return m_messageContainer.arguments().size(); }
    void setQueryTimeout(int seconds) { m_queryTimeout = seconds; }
};

class ReportsTest : public ReplicateTest {
protected:
    ReportsTest() {
        zk::seams::setSleeper([this](uint64_t ms) { slept.push_back(ms); });
        zk::seams::setRandom([] { return 7777u; });  // pauses of 10 000 + 2 777 ms
        handler.forJob(kAuxCopyJob, 0, {20, 21});
    }
    ~ReportsTest() override { zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES"); }

    static void retryBound(int bound) {
        zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", std::to_string(bound));
    }
    long long scalar(const std::string& sql) const { return catalog.scalar(sql); }
    bool logged(const std::string& text) const { return capture.contains(text); }

    std::vector<uint64_t> slept;
    ReportsHandler handler;
};

}  // namespace reportstest
