#pragma once
// The synthetic-full handler as its set-up, report and completion tests see
// it, on a catalogue where subclient 70 has a full backup (501) and an
// incremental (502) since an older full (500): backup 501's archive file
// 1001 lies on the primary copy 10 (chunk 101) and on copy 11 (chunk 111),
// backup 502's file 1002 on copy 11 only (chunks 102, 103), the older full's
// file 1000 on copy 10; copy 12 is active and holds nothing of the
// subclient, copy 13 holds file 1002 but is inactive.
#include <string>

#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "tests/chunkhandlers/SFFixture.h"

namespace sftest {

constexpr int kDatabaseFailureReason = 0x0D00003F;
constexpr int kDatabaseFailureCode = 0x10000002;
constexpr int kSourceCopy = 11;

class SetupHandler : public AMChunkSFHandler {
public:
    int pendingReason() const { return m_messageContainer.GetMessageID(); }
    void setPendingReason(int id) { m_messageContainer.SetMessageID(id, true); }
    int policyId() const { return m_archGroupId; }
    int destinationCopy() const { return m_archCopyId; }
    void describeCopy(int copyId, const CopyInfo& info = {}) { m_copyInfoMap[copyId] = info; }
    void setJobStatus(int status) { m_jobStatus = status; }
    using AMChunkSFHandler::sourceCopies;
};

class SFSetupTest : public SFTest {
protected:
    SFSetupTest() {
        copy(kSourceCopy, kSyncCopy);
        copy(12, kSyncCopy);
        copy(13, kSyncCopy, 0, 0, 0);
        subclient(71);
        const long long day = 86400, now = zk::seams::nowSeconds();
        backup(500, kSFApp, now - 30 * day);
        backup(501, kSFApp, now - 20 * day);
        backup(502, kSFApp, now - 10 * day, 2);
        backup(503, 71, now - 5 * day);
        archiveFile(1000, 500, kSFApp, {{100, 1}});
        archiveFile(1001, 501, kSFApp, {{101, 1}});
        archiveFile(1001, 501, kSFApp, {{111, 1}}, kSourceCopy);
        archiveFile(1002, 502, kSFApp, {{102, 1}, {103, 2, 3000}}, kSourceCopy);
        archiveFile(1002, 502, kSFApp, {{133, 1}}, 13);
        archiveFile(1003, 503, 71, {{104, 1}});
    }

    // The job's work rows as "file/chunk/source copy/destination copy", in order.
    std::string workRows() const {
        std::string rows;
        for (long long file : {1000, 1001, 1002, 1003})
            for (long long chunk : {100, 101, 102, 103, 104, 111, 133}) {
                const std::string where =
                    " FROM ArchChunkToReplicate WHERE AdminJobId = 960 AND ArchFileId = " + std::to_string(file) +
                    " AND ArchChunkId = " + std::to_string(chunk);
                if (catalog.scalar("SELECT COUNT(*)" + where) == 0) continue;
                rows += (rows.empty() ? "" : " ") + std::to_string(file) + "/" + std::to_string(chunk) + "/" +
                        std::to_string(catalog.scalar("SELECT SrcCopyId" + where)) + "/" +
                        std::to_string(catalog.scalar("SELECT DestCopyId" + where));
            }
        return rows;
    }
    bool logged(const std::string& text) const { return capture.contains(text); }

    SetupHandler sf;
};

}  // namespace sftest
