// The pipe configuration of a subclient: updated or inserted, a number of
// network agents of 0 replaced by the subclient's default (also in the
// caller's record), and an own transaction undone on a failure.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

CreateArchConfigArgs_t configArgs(uint64_t app, int agents) {
    CreateArchConfigArgs_t args;
    args.appNumber = app;
    args.compressWhere = 1;
    args.numNWAgents = agents;
    args.NWWriteSpeed = 250;
    return args;
}

class ArchConfigUpdate : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // 512 is a Unix file-system subclient (one network agent); 555 has no
        // application row, so its type look-up fails (two).
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES"
                               " (512, 900, 17, 'unixfs');"
                               " INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed)"
                               " VALUES (512, 2, 4, -1)"),
                  0);
    }

    std::string configs() const {
        return catalog.text("SELECT group_concat(appNumber || ':' || compressWhere || ':' || numNWAgents || ':' ||"
                            " NWWriteSpeed, ' ') FROM (SELECT * FROM archPipeConfig ORDER BY appNumber)");
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(ArchConfigUpdate, DefaultNetworkAgentsAreStoredAndHandedBack) {
    CreateArchConfigArgs_t unixFS = configArgs(512, 0);
    ASSERT_EQ(hx.updateArchConfig(&unixFS, nullptr), 0);
    EXPECT_EQ(unixFS.numNWAgents, 1);
    CreateArchConfigArgs_t unknown = configArgs(555, 0);
    ASSERT_EQ(hx.updateArchConfig(&unknown, nullptr), 0);  // no row yet: inserted
    EXPECT_EQ(unknown.numNWAgents, 2);
    CreateArchConfigArgs_t given = configArgs(556, 3);
    ASSERT_EQ(hx.updateArchConfig(&given, nullptr), 0);
    EXPECT_EQ(configs(), "512:1:1:250 555:1:2:250 556:1:3:250");
}

TEST_F(ArchConfigUpdate, FailuresLeaveTheConfigurationAsItWas) {
    struct Fault {
        Point point;
        int code, status;
        const char* logged;
    };
    for (const Fault& f : {Fault{Point::Start, 1025, 2, "Error starting transaction in ArMgrHX::updateArchConfig()"},
                           Fault{Point::Commit, 1025, 1025,
                                 "Error committing transaction in ArMgrHX::updateArchConfig(): [1025"}}) {
        log.clear();
        zk::db::faults::injectNext(f.point, f.code);
        CreateArchConfigArgs_t args = configArgs(512, 6);
        EXPECT_EQ(hx.updateArchConfig(&args, nullptr), f.status) << f.logged;
        EXPECT_TRUE(log.contains(f.logged)) << f.logged;
        zk::db::faults::clearAll();
    }
    CreateArchConfigArgs_t tooWide = configArgs(1ull << 32 | 512, 6);  // would name subclient 512
    EXPECT_EQ(hx.updateArchConfig(&tooWide, nullptr), 2);
    EXPECT_TRUE(log.contains("Error updating archPipeConfig entry for app"));
    EXPECT_EQ(configs(), "512:2:4:-1");
    // A refused update of the row is a failure, not a row to make.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archPipeConfig BEGIN SELECT RAISE(ABORT, 'refused');"
                           " END"),
              0);
    CreateArchConfigArgs_t refused = configArgs(512, 6);
    EXPECT_EQ(hx.updateArchConfig(&refused, nullptr), 2);
    EXPECT_TRUE(log.contains("Error updating archPipeConfig entry for app [512]: "));
    EXPECT_EQ(configs(), "512:2:4:-1");
    // So is a refused new row.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseNew BEFORE INSERT ON archPipeConfig BEGIN SELECT RAISE(ABORT,"
                           " 'refused'); END"),
              0);
    CreateArchConfigArgs_t refusedNew = configArgs(556, 3);
    EXPECT_EQ(hx.updateArchConfig(&refusedNew, nullptr), 2);
    EXPECT_TRUE(log.contains("Error creating new archPipeConfig entry for app [556]: refused"));
    EXPECT_EQ(configs(), "512:2:4:-1");
}

}  // namespace
