// Media agents read the retention rules of the copies they write to and the
// thresholds of their libraries, and set a rule and a threshold together.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/ArchIsArchiverRetentionApplicable.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/settings/Settings.h"
#include "service/mediaagentqueries/CopyRetentionMsgs.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The tests send three requests to one handler: the list of copies a media agent writes to, the
// retention days of one copy, and the setting of a rule together with a library threshold. List
// entries are copied into Entry values by a sink during the send, so they can be compared once the
// reply's own list is gone. Settings are checked in the catalogue through ruleOf, waitingOf and
// thresholdOf, because rule, waiting files and threshold must all change or all stay. SetUp fills
// those tables and installs the sink before any post.
struct Entry {
    int64_t policy, copy, days, cycles, flags, library, libraryType, threshold;
    std::string policyName, libraryName, alias;
    bool operator==(const Entry&) const = default;
};

// Media agent ma1 (910) reaches library 70 through drive pools 50 and 51 and
// library 71 through pool 52; ma2 (911) reaches library 70 through pool 53.
// Policy 10 (default copy 101) writes through pools 50 and 51, policy 20
// (copy 201) through pools 50 and 52, policy 30 (type 2, copy 301) through
// pool 50, policy 40 (copy 401, no rule yet) through pool 50; ma2 serves only
// the secondary copy 102 of policy 10.
class CopyRetentionTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Library 71 has no properties row, so the list shows it with an empty name and threshold
        // 0, and a setting has to create the row. Copy 101 has two files waiting to be aged, in
        // libraries 70 and 71, and copy 102 has one, which shows whose files a setting drops. Copy
        // 102 stores 60 archiver days although it is a secondary copy, so a reply that ignored the
        // kind of copy would show.
        ASSERT_EQ(catalog.exec(
                      "INSERT INTO APP_Client (id, name, net_hostname) VALUES (910, 'ma1', 'ma1.net'),"
                      " (911, 'ma2', 'ma2.net');"
                      "INSERT INTO archGroup (id, name, defaultCopy, type) VALUES (10, 'SP-A', 101, 1),"
                      " (20, 'SP-B', 201, 1), (30, 'SP-Two', 301, 2), (40, 'SP-New', 401, 1);"
                      "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (101, 10, 1), (102, 10, 2),"
                      " (201, 20, 1), (301, 30, 1), (401, 40, 1);"
                      "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles, flags, weekStart, monthStart,"
                      " yearStart, archiverRetDays, retentionJobs, minutesSinceDayStarts) VALUES"
                      " (101, 30, 2, 3, 1, 15, 6, 90, 4, 120), (102, -1, 1, 0, 5, 1, 0, 60, 0, 0),"
                      " (201, 7, 1, 0, 5, 1, 0, -1, 0, 0), (301, 5, 1, 0, 5, 1, 0, -1, 0, 0);"
                      "INSERT INTO MMLibrary (LibraryId, AliasName, LibraryTypeId) VALUES (70, 'lib70', 3),"
                      " (71, 'lib71', 9);"
                      "INSERT INTO MMLibraryProperties (LibraryId, LibraryName, ThresholdPercentage) VALUES"
                      " (70, 'Library A', 80);"
                      "INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (60, 70), (61, 71);"
                      "INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId, ClientId) VALUES (50, 60, 910),"
                      " (51, 60, 910), (52, 61, 910), (53, 60, 911);"
                      "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId) VALUES"
                      " (1, 101, 50, 910), (2, 101, 51, 910), (3, 201, 50, 910), (4, 201, 52, 910),"
                      " (5, 301, 50, 910), (6, 102, 53, 911), (7, 401, 50, 910);"
                      "INSERT INTO archMagAFToBeAged (archFileId, copyId, quadrelId, libraryId) VALUES"
                      " (1, 101, 2, 70), (2, 101, 2, 71), (1, 102, 2, 70)"),
                  0);
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t) {
            // The sink sees the replies to all three requests, and the cast below is right for the
            // list reply alone; another reply read through it would give a false count and
            // pointer.
            if (!readEntries) return;
            entries.clear();
            const auto* reply = static_cast<const ZKA_GetArchGroupInfoForMediaAgentResp_t*>(data);
            for (uint32_t i = 0; i < reply->count; ++i) {
                const ArchGroupInfoForMediaAgentMsg_t& e = reply->entries[i];
                entries.push_back({e.archGroupId, e.archGroupCopyId, e.retentionDays, e.retentionCycles,
                                   e.retentionFlags, e.libraryId, e.libraryType, e.thresholdPercentage,
                                   e.archGroupName, e.libraryName, e.libraryAliasName});
            }
        });
    }

    template <class Reply, class Request>
    Reply post(uint64_t code, Request& req) {
        net.clearReplies();
        // Must be set before the post, because the sink runs inside it.
        readEntries = code == 0x0D0000E2;
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        hx.post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return net.replies().empty() ? Reply{} : net.replies()[0].template as<Reply>();
    }

    ZKA_GetArchGroupInfoForMediaAgentResp_t copiesOf(const char* mediaAgent) {
        ZKA_GetArchGroupInfoForMediaAgentReq_t req;
        req.mediaAgentName = mediaAgent;
        return post<ZKA_GetArchGroupInfoForMediaAgentResp_t>(0x0D0000E2, req);
    }

    // The id is 64 bits wide here so that a test can pass a value which a 32-bit copy id could not
    // hold.
    ZKA_GetAgingRule70Resp_t retentionOf(uint64_t copyId) {
        ZKA_GetAgingRule70Req_t req;
        req.copyId = copyId;
        return post<ZKA_GetAgingRule70Resp_t>(0x0D000110, req);
    }

    // Takes the policy, not the copy: the rule that changes is that of the policy's default copy,
    // so policy 10 means copy 101 and policy 40 means copy 401.
    static ZKA_SetAgingRuleAndThresholdReq_t setting(uint64_t policy, int64_t days, int64_t cycles, int64_t flags,
                                                     int64_t library, int64_t threshold) {
        ZKA_SetAgingRuleAndThresholdReq_t req;
        req.archGroupId = policy;
        req.retentionDays = days;
        req.fullCycles = cycles;
        req.flags = flags;
        req.libraryId = library;
        req.thresholdPercentage = threshold;
        return req;
    }

    // Takes the request by value because post needs an object it can point to, while callers pass
    // the temporary made by setting.
    int64_t set(ZKA_SetAgingRuleAndThresholdReq_t req) {
        return post<ZKA_SetAgingRuleAndThresholdResp_t>(0x0D0000E4, req).status;
    }

    // The rule's columns in order, "" without a rule.
    std::string ruleOf(int copyId) const {
        // In SQL a NULL joined with || makes the whole text NULL, so a complete string also shows
        // that every column of the rule has a value.
        return catalog.text(
            "SELECT retentionDays || ',' || fullCycles || ',' || flags || ',' || weekStart || ',' || monthStart || ','"
            " || yearStart || ',' || archiverRetDays || ',' || retentionJobs || ',' || minutesSinceDayStarts"
            " FROM archAgingRule WHERE copyId = " + std::to_string(copyId));
    }
    // Gives -1 for a library without a properties row, which keeps it apart from a stored
    // threshold of 0.
    long long thresholdOf(int libraryId) const {
        return catalog.scalar("SELECT COALESCE((SELECT ThresholdPercentage FROM MMLibraryProperties WHERE LibraryId = " +
                              std::to_string(libraryId) + "), -1)");
    }
    long long waitingOf(int copyId) const {
        return catalog.scalar("SELECT COUNT(*) FROM archMagAFToBeAged WHERE copyId = " + std::to_string(copyId));
    }

    // The session points to the network and the handler to the session, so this order of
    // declaration keeps both pointers valid until the end.
    InProcessNetwork net{"ma1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX hx{&session};
    // Tells the sink whether the reply now being sent is the list; post sets it for each request.
    bool readEntries = false;
    std::vector<Entry> entries;
};

TEST_F(CopyRetentionTest, AMediaAgentGetsTheDefaultCopiesItWritesToOncePerLibrary) {
    const auto reply = copiesOf("ma1.net");
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.count, 3u);
    // Two data paths of copy 101 into library 70 make one entry; policy 20
    // reaches two libraries; policy 30 (type 2) and policy 40 (no rule) are left out.
    const std::vector<Entry> expected = {
        {10, 101, 30, 2, 3, 70, 3, 80, "SP-A", "Library A", "lib70"},
        {20, 201, 7, 1, 0, 70, 3, 80, "SP-B", "Library A", "lib70"},
        {20, 201, 7, 1, 0, 71, 9, 0, "SP-B", "", "lib71"},
    };
    EXPECT_EQ(entries, expected);

    // Of two clients under the host name, the first by id is the media agent.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (999, 'ma1-again', 'ma1.net')"), 0);
    // Client 999 has no data paths, so picking it would give an empty list; a count of 3 shows
    // that 910 was picked.
    EXPECT_EQ(copiesOf("ma1.net").count, 3u);
}

TEST_F(CopyRetentionTest, AMediaAgentWithoutDefaultCopiesGetsAnEmptyList) {
    // The first name is a real media agent, but it serves just the secondary copy 102. The name
    // with quotes must be compared as plain text: as part of the SQL its OR would be true for
    // every client. The cast gives the null the same type as the other names, which the braced
    // list needs to compile.
    for (const char* name : {"ma2.net", "nobody.net", "ma1' OR '1'='1", "", static_cast<const char*>(nullptr)}) {
        const auto reply = copiesOf(name);
        EXPECT_EQ(reply.status, 0) << (name ? name : "(null)");
        EXPECT_EQ(reply.count, 0u) << (name ? name : "(null)");
        EXPECT_TRUE(entries.empty());
    }
}

TEST_F(CopyRetentionTest, AFailedReadOfTheCopiesIsAnErrorWithoutEntries) {
    injectNext(Point::Fetch, 2011);
    const auto reply = copiesOf("ma1.net");
    // Status 2 keeps a failed read apart from a media agent that simply has no copies, which
    // answers 0 with the same empty list.
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.count, 0u);
    EXPECT_TRUE(entries.empty());
}

TEST_F(CopyRetentionTest, RetentionDaysOfACopy) {
    sql("UPDATE archAgingRule SET retentionDays = 0 WHERE copyId = 301");
    // A negative number of days is reported as INT_MAX, 2147483647. So copy 102's -1 becomes
    // INT_MAX while its archiver days are 0, and copy 201 gets 7 with INT_MAX for its archiver
    // value of -1. When no rule is found, status 2 comes with both numbers at 0, so a caller must
    // look at the status before taking 0 as a retention.
    struct Case {
        uint64_t copyId;
        int64_t status, days, archiverDays;
    } cases[] = {
        {101, 0, 30, 90},
        {102, 0, INT_MAX, 0},  // no limit; a secondary copy has no archiver retention, whatever it stores
        {201, 0, 7, INT_MAX},
        {301, 0, 0, INT_MAX},  // 0 days stays 0: only a negative value means no limit
        {401, 2, 0, 0},                 // no rule
        {(1ULL << 32) + 101, 2, 0, 0},  // names no copy, not copy 101
    };
    for (const Case& c : cases) {
        const auto reply = retentionOf(c.copyId);
        EXPECT_EQ(reply.status, c.status) << c.copyId;
        EXPECT_EQ(reply.retentionDays, c.days) << c.copyId;
        EXPECT_EQ(reply.archiverRetentionDays, c.archiverDays) << c.copyId;
    }
    // The procedure's flag itself: 1 for the primary copy, 0 for another.
    for (const auto& [copyId, flag] : {std::pair{101, 1}, std::pair{102, 0}}) {
        ArchIsArchiverRetentionApplicable applicable(nullptr);
        applicable.setValues(copyId);
        // The row may be read through getDataPtr once this has returned 0, so the assertion ends
        // the test before a failed fetch is used.
        ASSERT_EQ(getOneRow(&applicable, false, -1, 0), 0) << copyId;
        EXPECT_EQ(applicable.getDataPtr()->flag, flag) << copyId;
    }
}

// Under the diagnostic logging setting the copies of a media agent and the
// retention days of a copy are written to the log as answered.
TEST_F(CopyRetentionTest, DiagnosticLoggingRecordsTheCopiesAndRetentionDaysAnswered) {
    zk::log::Capture capture;
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    // The handler class keeps the setting in this static; -1 makes it read the setting again,
    // without which the change above might go unnoticed.
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_EQ(copiesOf("ma1.net").count, 3u);
    EXPECT_EQ(retentionOf(101).retentionDays, 30);
    // Both the setting and the kept value outlive this test, so both are put back before the
    // checks, where a failure could no longer skip it.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_TRUE(capture.contains("Return [3] Storage Policy copies for Media Agent [ma1.net]"));
    // Library 71 has no properties row, hence the threshold of 0 in the logged line.
    EXPECT_TRUE(capture.contains("archGroupCopyId [201] retentionDays [7] retentionCycles [1] retentionFlags [0] "
                                 "libraryId [71] libraryType [9] thresholdPercentage [0]"));
    EXPECT_TRUE(capture.contains("Got retentionDays [30] archiverRetentionDays [90] for copyId [101]"));
}

TEST_F(CopyRetentionTest, RetentionDaysWithoutTheArchiverAnswerOrTheRule) {
    // The archiver question is secondary: when it cannot be answered, the reply still succeeds
    // with the copy's 30 days, and the archiver days are 0 instead of the stored 90.
    injectNext(Point::Call, 2011, "ArchIsArchiverRetentionApplicable");
    auto reply = retentionOf(101);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.retentionDays, 30);
    EXPECT_EQ(reply.archiverRetentionDays, 0);
    // Here the rule itself cannot be read, and without it there is nothing to answer, so the
    // status is 2 and the days stay 0.
    injectNext(Point::Fetch, 2011);
    reply = retentionOf(101);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.retentionDays, 0);
}

TEST_F(CopyRetentionTest, SettingAnExistingRuleRewritesItsRetentionAndDropsTheWaitingFiles) {
    EXPECT_EQ(set(setting(10, 45, 3, 1, 70, 85)), 0);
    EXPECT_EQ(ruleOf(101), "45,3,3,1,15,6,90,4,120");  // flags get 2, the other columns stay
    // Both files are gone, the one in library 71 too, although the request names library 70: the
    // waiting list is dropped by copy, not by library.
    EXPECT_EQ(waitingOf(101), 0);
    // Copy 102 belongs to the same policy, but the rule set was that of copy 101, so its waiting
    // file stays.
    EXPECT_EQ(waitingOf(102), 1);
    EXPECT_EQ(thresholdOf(70), 85);
}

TEST_F(CopyRetentionTest, SettingTheRuleOfACopyWithoutOneMakesIt) {
    // Copy 401 has no rule and library 71 no properties, so both rows must be created. The cycles
    // of -2 are accepted because the days are given.
    EXPECT_EQ(set(setting(40, 14, -2, 0, 71, 60)), 0);
    // Flags 0 are stored as 2, and the last six columns, which this request does not carry, get
    // the values of a new rule.
    EXPECT_EQ(ruleOf(401), "14,-2,2,5,1,0,-1,0,0");
    EXPECT_EQ(thresholdOf(71), 60);
}

TEST_F(CopyRetentionTest, AFailedSettingChangesNeitherRuleNorThreshold) {
    // A rule is not ready when days and cycles are both -2 and flag 4 is absent. The last two ids
    // would become valid if cut to 32 bits, (1 << 32) + 10 turning into policy 10 and (1 << 32) +
    // 70 into library 70, so they must be refused at full width. With library 99 the rule itself
    // is fine and still must not be stored, which ties the two changes together.
    struct Case {
        const char* what;
        ZKA_SetAgingRuleAndThresholdReq_t req;
    } cases[] = {
        {"rule not ready", setting(10, -2, -2, 1, 70, 85)},
        {"new rule not ready", setting(40, -2, -2, 0, 70, 85)},
        {"no such library", setting(10, 45, 3, 1, 99, 85)},
        {"no such policy", setting(99, 45, 3, 1, 70, 85)},
        {"policy id too wide", setting((1ULL << 32) + 10, 45, 3, 1, 70, 85)},
        {"library id too wide", setting(10, 45, 3, 1, (1LL << 32) + 70, 85)},
    };
    // The catalogue is not refilled between cases, so every round must find the values of SetUp
    // unchanged.
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.req), 2) << c.what;
        EXPECT_EQ(ruleOf(101), "30,2,3,1,15,6,90,4,120") << c.what;
        EXPECT_EQ(ruleOf(401), "") << c.what;
        EXPECT_EQ(waitingOf(101), 2) << c.what;
        EXPECT_EQ(thresholdOf(70), 80) << c.what;
    }
    // Ready by flag 4 alone.
    EXPECT_EQ(set(setting(40, -2, -2, 4, 70, 85)), 0);
    // Flag 4 joined with the added 2 gives 6.
    EXPECT_EQ(ruleOf(401), "-2,-2,6,5,1,0,-1,0,0");
}

TEST_F(CopyRetentionTest, OnlyAMediaAgentOfTheCopysDataPathsSetsItsRule) {
    // The name ma2 belongs to a real media agent, but its one data path serves copy 102 and not
    // the default copy 101 whose rule would change. The other two names match no client.
    for (const char* peer : {"ma2", "stranger", ""}) {
        // The fixture's network is tied to ma1, so each peer needs its own network, session and
        // handler.
        InProcessNetwork other{peer};
        ZkSessionSend otherSession{&other};
        ArchiveManagerHX served{&otherSession};
        auto req = setting(10, 45, 3, 1, 70, 85);
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        served.post(0x0D0000E4, 0, &buffer);
        // An assertion and not an expectation, because the next line reads the first reply.
        ASSERT_EQ(other.replies().size(), 1u) << peer;
        EXPECT_EQ(other.replies()[0].as<ZKA_SetAgingRuleAndThresholdResp_t>().status, 2) << peer;
        EXPECT_EQ(ruleOf(101), "30,2,3,1,15,6,90,4,120") << peer;
        EXPECT_EQ(thresholdOf(70), 80) << peer;
    }
    // A caller in this process may; it gets no reply.
    ArchiveManagerHX inProcess(nullptr);
    auto req = setting(10, 45, 3, 1, 70, 85);
    // With no session there is no peer to check and no one to reply to, so the result comes from
    // the return value.
    EXPECT_EQ(inProcess.setAgingRuleAndThreshold(&req), 0);
    EXPECT_EQ(ruleOf(101), "45,3,3,1,15,6,90,4,120");
}

TEST_F(CopyRetentionTest, DatabaseFailuresOfTheSettingChangeNothing) {
    // The three points stop the setting at its start, at a read, and at the very end. The commit
    // case matters most: rule, waiting files and threshold have been changed inside the
    // transaction by then, and all three must be rolled back.
    for (Point point : {Point::Start, Point::Fetch, Point::Commit}) {
        injectNext(point, 2011);
        EXPECT_EQ(set(setting(10, 45, 3, 1, 70, 85)), 2);
        EXPECT_EQ(ruleOf(101), "30,2,3,1,15,6,90,4,120");
        EXPECT_EQ(waitingOf(101), 2);
        EXPECT_EQ(thresholdOf(70), 80);
    }
}

}  // namespace
