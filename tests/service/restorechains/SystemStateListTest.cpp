// The system-state listing (0x0D0000D2): the newest job's archive files on the
// chosen copy, by ascending id with their names, and the request's
// replacements written back.
#include <string>
#include <vector>

#include "tests/service/restorechains/RestoreChainKit.h"

namespace {

constexpr uint64_t kRequest = 0x0D0000D2;
constexpr uint64_t kReply = 0x0D00008C;
constexpr uint64_t kExcludeAged = 0x8;

// Holds the name as its own string, because the text an entry refers to lives only as long as the
// reply does. The defaulted equality lets a whole listing be compared at once.
struct Listed {
    uint64_t quadrelId, archGroupId, archFileId;
    std::string name;
    bool operator==(const Listed&) const = default;
};

// Job 1 of subclient 500 wrote files 1 (data), 2 (index) and 3 ("it's") on
// copies 1 and 2; job 2 of subclient 501 wrote file 4 on copy 2 only, later.
class SystemStateListTest : public restorechainstest::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, status) VALUES (1, 2, 500, 1), (2, 2, 501, 1)");
        afile({.id = 1, .appId = 500, .fileType = 1, .cTime = 100, .jobId = 1, .backupLevel = 1, .name = "c:"});
        afile({.id = 2, .appId = 500, .fileType = 2, .cTime = 110, .jobId = 1, .backupLevel = 1, .name = "index"});
        // The doubled quote is SQL escaping, so the stored name has one. Time 105 falls before
        // file 2's 110, so a listing ordered by time would give 1, 3, 2 rather than ascending ids.
        afile({.id = 3, .appId = 500, .fileType = 1, .cTime = 105, .jobId = 1, .backupLevel = 1, .name = "it''s"});
        afile({.id = 4, .appId = 501, .fileType = 1, .cTime = 200, .jobId = 2, .backupLevel = 1});
        // Sizes unlike the policy id, so that each stays in its own field.
        for (int id : {1, 2, 3}) {
            copy(id, 101, 0, 4000 + id);
            copy(id, 102, 0, 4000 + id);
        }
        // With no copy 1 row for the newest job, the choice of copy decides which job is found:
        // any copy gives file 4, copy 1 falls back to job 1.
        copy(4, 102, 0, 4004);
    }

    ZKA_ListSystemStateAfilesResp_t list(ZKA_ListSystemStateAfiles60Req_t& req, std::vector<Listed>& listed) {
        listed.clear();
        std::vector<SystemStateAfileListMsg_t> entries;
        // The callback runs inside the reply sink, while names can still be read. The entries
        // gathered here are dropped on return, and callers read only the status and count of the
        // returned reply.
        const auto reply = postForList<ZKA_ListSystemStateAfilesResp_t>(
            kRequest, kReply, req, entries, [&](const SystemStateAfileListMsg_t& e) {
                listed.push_back({e.afile.quadrelId, e.afile.archGroupId, e.afile.archFileId, e.afileName});
            });
        return reply;
    }
};

TEST_F(SystemStateListTest, NewestJobsFilesByAscendingId) {
    // The two wide values would pass for valid ones if cut to 32 bits: 1 << 32 becomes 0, the
    // whole backup set, and (1 << 32) + 2 becomes copy 2. Either would list file 4, so status 1
    // shows they were refused.
    const struct {
        const char* what;
        uint64_t appId;
        int64_t before, copy;
        uint64_t status;
        std::vector<uint64_t> afiles;
        int64_t writtenBefore, writtenCopy;
    } cases[] = {
        {"the backup set's newest job", 0, 0, 0, 0, {4}, 0x7FFFFFFF, 0},
        {"the default copy", 0, 0, -1, 0, {1, 2, 3}, 0x7FFFFFFF, -1},
        {"one subclient; a precedence below -1 is any copy", 500, 150, -5, 0, {1, 2, 3}, 150, 0},
        {"nothing before the time", 0, 50, 0, 1, {}, 50, 0},
        {"a subclient id too wide", 1ull << 32, 0, 0, 1, {}, 0, 0},
        {"a copy precedence too wide: never copy 2", 0, 0, (1ll << 32) + 2, 1, {}, 0, (1ll << 32) + 2},
    };
    for (const auto& c : cases) {
        ZKA_ListSystemStateAfiles60Req_t req{.backupsetId = 1, .beforeDate = c.before, .copyPrecedence = c.copy,
                                             .appId = c.appId, .flags = kExcludeAged};
        std::vector<Listed> listed;
        EXPECT_EQ(list(req, listed).status, c.status) << c.what;
        std::vector<uint64_t> ids;
        for (const Listed& l : listed) ids.push_back(l.archFileId);
        EXPECT_EQ(ids, c.afiles) << c.what;
        // Time 0 comes back as 0x7FFFFFFF and precedence -5 as 0, while -1 stays. A refused
        // request keeps the values it was sent with, even a time of 0.
        EXPECT_EQ(req.beforeDate, c.writtenBefore) << c.what;
        EXPECT_EQ(req.copyPrecedence, c.writtenCopy) << c.what;
    }
    ZKA_ListSystemStateAfiles60Req_t req{.backupsetId = 1, .copyPrecedence = 1, .flags = kExcludeAged};
    std::vector<Listed> listed;
    list(req, listed);
    EXPECT_EQ(listed, (std::vector<Listed>{{2, 10, 1, "c:"}, {2, 10, 2, "index"}, {2, 10, 3, "it's"}}));
}

TEST_F(SystemStateListTest, DatabaseErrorAnswersNoEntries) {
    for (int passes : {0, 1}) {
        // The second round lets one fetch through before failing, so rows already read must not
        // reach the reply. Status 2 sets this apart from the 1 of an empty listing.
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, passes, 2011);
        ZKA_ListSystemStateAfiles60Req_t req{.backupsetId = 1, .appId = 500, .flags = kExcludeAged};
        std::vector<Listed> listed;
        const auto reply = list(req, listed);
        EXPECT_EQ(reply.status, 2u) << passes;
        EXPECT_EQ(reply.count, 0u) << passes;
    }
}

}  // namespace
