#pragma once
// The populator wrapper's tests: the replication fixture with a copy
// (11) that copies from the primary and a copy (12) that copies from copy 11,
// two backups of a subclient with their archive files on the primary, the
// auxiliary-copy job 900, the central server's host name, and the on-demand
// launcher's records cleared.
#include <string>

#include "chunkhandlers/replicate/AMChunkReplicateHandlerWrapper.h"
#include "platform/process/ZKOnDemandSvcClient.h"
#include "platform/settings/Settings.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace wrappertest {

using namespace replicatetest;
using Args = RuderAdurare::SprellCopyPopulatorArgs;

constexpr int kCopy = 11, kSecondCopy = 12, kApp = 5;
constexpr ZKOpType kAuxCopy{37};

// A wrapper whose state the tests read.
class Wrapper : public AMChunkReplicateHandlerWrapper {
public:
    int jobStatus() const { return m_jobStatus; }
    void setJobStatus(int status) { m_jobStatus = status; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void forJob(int jobId) { m_jobId = jobId; }
};

class WrapperTest : public ReplicateTest {
protected:
    WrapperTest() {
        ZKOnDemandSvcClient::reset();
        zk::settings::set("Platform", "HOST_NAME", "cs.example");
        copy(kCopy, kSyncCopy, kPrimary);
        copy(kSecondCopy, kSyncCopy, kCopy);
        twoBackups(kApp);
        auxCopyJob();
    }
    ~WrapperTest() override {
        ZKOnDemandSvcClient::reset();
        zk::settings::erase("Platform", "HOST_NAME");
    }

    // Marks the backups to be copied to a copy, as the selection after a backup leaves them.
    void toBeCopied(int copyId) {
        onCopy(100, kApp, copyId, 101);
        onCopy(101, kApp, copyId, 101);
    }

    // The arguments of the last launch, read back as the populator service reads them.
    static Args lastRequest() {
        Args received;
        const auto launches = ZKOnDemandSvcClient::launches();
        EXPECT_FALSE(launches.empty());
        if (!launches.empty()) {
            EXPECT_EQ(received.unserialize(launches.back().arguments), 0);
        }
        return received;
    }

    // The chunk ids of the job's work rows on a copy ("5001,5002").
    std::string workRows(int copyId) const {
        return catalog.text("SELECT group_concat(ArchChunkId) FROM (SELECT DISTINCT ArchChunkId FROM "
                            "ArchChunkToReplicate WHERE AdminJobId = 900 AND DestCopyId = " +
                            std::to_string(copyId) + " ORDER BY ArchChunkId)");
    }
};

}  // namespace wrappertest
