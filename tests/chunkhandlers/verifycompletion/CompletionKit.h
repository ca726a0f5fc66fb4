#pragma once
// What the completion and target tests share: a verification handler whose
// job state the test sets the way initialize would leave it, and the captured
// lines of one tag.
#include <string>
#include <vector>

#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifytest {

class CompletionHandler : public AMChunkVerifyHandler {
public:
    // The job as initialize leaves it: its id, mode and copy (0: every copy).
    void forJob(int mode, int jobCopy = kPrimary, int jobId = kVerifyJob) {
        m_jobId = jobId;
        m_initArg2 = mode;
        m_archCopyId = jobCopy;
    }
    // A copy of the job's map, in its storage policy.
    void addCopy(int copyId, int policyId = kPolicy) { m_copyInfoMap[copyId].archGroupId = policyId; }
    void setSourceStore(int storeId, int ddbFlags = 0) {
        m_sourceStoreId = storeId;
        m_ddbVerifyFlags = ddbFlags;
    }
    void addMedia(uint64_t mediaId) { m_mediaIdList.push_back(mediaId); }
    void setAllowBackup(int allow) { m_allowBackup = allow; }
    int allowBackup() const { return m_allowBackup; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    EvMessageContainer& pendingReasonMessage() { return m_messageContainer; }
};

class CompletionTest : public VerifyTest {
protected:
    std::vector<std::string> linesOf(const std::string& tag) const {
        std::vector<std::string> texts;
        for (const zk::log::Line& line : capture.lines())
            if (line.tag == tag) texts.push_back(line.text);
        return texts;
    }

    CompletionHandler job;
};

}  // namespace verifytest
