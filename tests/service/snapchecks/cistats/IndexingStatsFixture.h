#pragma once
// The catalogue of the indexing progress tests: storage policy 10; job 50 with
// data archive files 501 and 502 and job 60 with 601 (deployment 2); admin job
// rows of jobs 50 and 60 (50: 7 files, 1 skipped item). The replies are read
// at send time, while their job id arrays are valid; sleeps and random draws
// go through the seams and are recorded, not slept.
#include <cstdint>
#include <vector>

#include "platform/seams/Seams.h"
#include "service/snapchecks/IndexingStatsMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace cistats {

struct JobsReply {
    uint64_t code = 0;
    std::vector<uint64_t> jobIds;
    uint64_t status = 99;
};

class IndexingStatsTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", "3");
        zk::seams::setSleeper([this](uint64_t ms) { sleeps.push_back(ms); });
        zk::seams::setRandom([] { return 5'123u; });
        sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
            " isValid) VALUES (501, 2, 'a', 10, 400, 1, 100, 50, 1, 1), (502, 2, 'b', 10, 400, 1, 101, 50, 1, 1),"
            " (601, 2, 'c', 10, 400, 1, 102, 60, 1, 1);"
            "INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, numFiles, skippedItems) VALUES (50, 2, 7, 1), (60, 2, "
            "0, 0)");
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t) {
            JobsReply reply;
            reply.code = code;
            if (code == 0x0D00019D) {
                reply.status = static_cast<const ZKA_SetContentIndexingStats110Resp_t*>(data)->status;
            } else {
                const auto& r = *static_cast<const ZKA_SetContentIndexingStatsJobsResp_t*>(data);
                reply.jobIds.assign(r.jobIds, r.jobIds + r.numJobs);
                reply.status = r.status;
            }
            replies.push_back(reply);
        });
    }
    void TearDown() override { zk::seams::resetAll(); }

    // The one reply, checked for its code.
    JobsReply reply(uint64_t code) {
        EXPECT_EQ(replies.size(), 1u);
        if (replies.empty()) return {};
        EXPECT_EQ(replies[0].code, code);
        return replies[0];
    }

    static ZKA_ContentIndexingAfileStats_t entry(uint64_t archFileId, int64_t offset, uint64_t completed,
                                                 uint64_t pushed = 0) {
        return {archFileId, 2, offset, completed, pushed};
    }

    std::vector<uint64_t> sleeps;
    std::vector<JobsReply> replies;
};

}  // namespace cistats
