// The media agents that read for a recovery job, from its active readers.
// Reader information itself is checked by the typed tests of the stream readers.
#include <map>
#include <string>

#include "platform/db/DBFaults.h"
#include "tests/chunkhandlers/recoverreaders/RecoverReadersKit.h"

namespace recovertest {
namespace {

using zk::db::faults::Point;

// Reader 1 reads copy 20 with its stream reserved through media agent 21,
// reader 2 holds no reservation, reader 3 reads the primary copy through 22.
class ReaderInfo : public RecoverReadersTest {
protected:
    ReaderInfo() {
        exec("INSERT INTO APP_Client (id, name) VALUES (21, 'maSource'), (22, 'maOther')");
        for (int id : {1, 2}) readerRow(id);
        readerRow(3, kPrimary);
        reserve(1, 70, 21);
        reserve(3, 5, 22);
    }
    ReaderHandler handler;
};

TEST_F(ReaderInfo, TheSourceMediaAgentsOfTheActiveReadersOfACopyOrOfAll) {
    // Reader 4 reads through client 1; reader 2's reservation names no media
    // agent (0), whatever client 0 the catalogue holds.
    exec("INSERT INTO APP_Client (id, name) VALUES (1, 'maOne'), (0, 'none')");
    readerRow(4);
    reserve(4, 72, 1);
    reserve(2, 71, 0);
    std::map<int, std::string> agents{{99, "stale"}};
    ASSERT_TRUE(handler.getSourceMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{1, "maOne"}, {21, "maSource"}, {22, "maOther"}}));
    ASSERT_TRUE(handler.getSourceMediaAgentListByJob(kRecoverJob, kPrimary, agents));
    EXPECT_EQ(agents, (std::map<int, std::string>{{22, "maOther"}}));
    ASSERT_TRUE(handler.getDestinationMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_TRUE(agents.empty());

    agents = {{99, "stale"}};
    zk::db::faults::injectNext(Point::Fetch, kHardError);
    EXPECT_FALSE(handler.getSourceMediaAgentListByJob(kRecoverJob, 0, agents));
    EXPECT_TRUE(agents.empty());
    EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
    EXPECT_EQ(handler.messageId(), kDatabaseMessage);
}

}  // namespace
}  // namespace recovertest
