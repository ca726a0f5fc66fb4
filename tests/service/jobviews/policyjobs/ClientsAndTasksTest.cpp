// The clients that a storage policy holds backups of, and a task by its id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Tbl/archTask.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "service/jobviews/IdName.h"
#include "tests/service/jobviews/policyjobs/PolicyJobsFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::db::faults::Point;

// Checks the client list and the task lookup on the shared policy data. The fault points and the
// recorded inputs are global, so they are cleared after each test; a leftover would reach the next
// one.
class ClientsAndTasks : public policyjobs_test::PolicyJobsFixture {
protected:
    void TearDown() override {
        zk::db::faults::clearAll();
        zk::test::g_recordedInputs.clear();
    }

    static std::string names(const std::vector<id_name_t>& clients) {
        std::string text;
        for (const id_name_t& c : clients) text += std::to_string(c.id) + "=" + c.name + " ";
        return text;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Entries are appended, so every case starts with one of the caller's own and expects it first. An
// unknown policy such as 404 is an empty answer with status 0.
TEST_F(ClientsAndTasks, TheClientsOfAPolicyComeOnceEachByNameAfterTheCallersEntries) {
    const struct {
        int policy;
        const char* expected;
    } cases[] = {
        {1, "1=kept 5=c5 7=c7 "},  // client 5 has three rows, the display name is not handed on
        {2, "1=kept 8=c8 "},
        {404, "1=kept "},
    };
    for (const auto& c : cases) {
        std::vector<id_name_t> clients{{1, "kept"}};
        EXPECT_EQ(hx.getClientsOfBackupsByPolicy(c.policy, 0, clients), 0);
        EXPECT_EQ(names(clients), c.expected) << c.policy;
    }
    // The second fetch fails: client 5 is kept, client 7 is missing, and the database's own code
    // 2011 is returned.
    zk::db::faults::injectAfter(Point::Fetch, 1, 2011);
    std::vector<id_name_t> partial;
    EXPECT_EQ(hx.getClientsOfBackupsByPolicy(1, 0, partial), 2011);
    EXPECT_EQ(names(partial), "5=c5 ");
    // One line for the whole test, so the successful calls above logged nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

// The procedure's own body has no use for its second input; the caller's
// value reaches it all the same.
TEST_F(ClientsAndTasks, BothNumbersReachTheProcedureUnchanged) {
    zk::test::ProcedureStandIn recording("archClientsByPolicy", &zk::test::recordingBody);
    std::vector<id_name_t> clients;
    EXPECT_EQ(hx.getClientsOfBackupsByPolicy(2, -7, clients), 0);
    // Exactly one call was made, and the negative number kept its sign.
    EXPECT_EQ(zk::test::g_recordedInputs, (std::vector<zk::db::DBRowValues>{{2LL, -7LL}}));
}

TEST_F(ClientsAndTasks, ATaskIsCopiedWholeOrLeftAsItWas) {
    ASSERT_EQ(catalog.exec("INSERT INTO archTask (id, type, flags, numPeriod, dataSizeGB) VALUES (3, 2, 5, 7, 40)"), 0);
    ArchTask_t task;
    ASSERT_EQ(hx.lookupArchTask(3, task), 0);
    EXPECT_EQ(std::vector<long long>({task.id, task.type, task.flags, task.numPeriod, task.dataSizeGB}),
              (std::vector<long long>{3, 2, 5, 7, 40}));

    ArchTask_t untouched;
    // A mark that shows whether a failed lookup wrote to the caller's task.
    untouched.flags = 99;
    // No task 4 exists, which is answered with 100 and a log line.
    EXPECT_EQ(hx.lookupArchTask(4, untouched), 100);
    EXPECT_EQ(untouched.flags, 99);
    EXPECT_TRUE(log.contains("lookupArchTask: "));

    // Task 3 does exist, so only the failed fetch can keep its flags of 5 from replacing the 99.
    zk::db::faults::injectNext(Point::Fetch, 2011);
    EXPECT_EQ(hx.lookupArchTask(3, untouched), 2011);
    EXPECT_EQ(untouched.flags, 99);
}

}  // namespace
