/*
 * Tests the getters for settings of copies and policies: default copies, flags, wait times, media
 * refresh, global policy, source copy and two counts. Most tests put a marker value such as 555 or
 * -7 into the output before the call, then check whether the call overwrote it or left it alone.
 * That matters because the methods differ: a missing row may give 2, 100 or plain success, and
 * some failures reset the output while others keep it. Output variables are often reused, so an
 * expected value can come from an earlier call.
 */
#include <string>

#include "Db/Proc/archSourceCopyList.h"
#include "Db/Tbl/archCopyMediaRefreshProp.h"
#include "tests/service/policy/PolicyTestKit.h"

namespace {

using policytest::PolicyTest;

class CopySettingsTest : public PolicyTest {};

TEST_F(CopySettingsTest, DefaultCopies) {
    // Policy 40 stores 0 as default copy and -1 as default snapshot copy, covering both the zero
    // and the negative way of having none.
    sql("INSERT INTO archGroup (id, name, defaultCopy, defaultSnapCopy) VALUES (40, 'Empty', 0, -1)");
    struct Case {
        const char* what;
        bool snap;
        int policy;
        int status;
        int copyId;
    };
    const Case cases[] = {
        {"snapshot copy", true, 10, 0, 103},          {"no snapshot copy: 80 with the value stored", true, 20, 80, 0},
        {"negative snapshot copy", true, 40, 80, -1}, {"missing policy leaves the copy", true, 99, 100, 555},
        {"default copy", false, 10, 0, 101},          {"no default copy: 114", false, 40, 114, 0},
        {"missing policy", false, 99, 100, 555},
    };
    for (const Case& c : cases) {
        // Set anew for each case. Statuses 80 and 114 still write the stored value, for example -1
        // for policy 40, while status 100 leaves 555 untouched.
        int copyId = 555;
        int rc = c.snap ? hx.getDefaultSnapCopy(c.policy, copyId) : hx.getDefaultNonSnapCopy(c.policy, copyId);
        EXPECT_EQ(rc, c.status) << c.what;
        EXPECT_EQ(copyId, c.copyId) << c.what;
    }
}

TEST_F(CopySettingsTest, BlockLevelReplicationCopy) {
    sql("UPDATE archGroupCopy SET type = 9 WHERE id = 201");  // another policy's
    int copyId = 0;
    EXPECT_EQ(hx.getBlockLevelReplicationCopyForPolicy(10, copyId), 0);
    EXPECT_EQ(copyId, -1);
    sql("UPDATE archGroupCopy SET type = 9 WHERE id IN (102, 103)");  // of two, the first by id
    EXPECT_EQ(hx.getBlockLevelReplicationCopyForPolicy(10, copyId), 0);
    EXPECT_EQ(copyId, 102);  // the lower id of two
    // The previous read left 102 in copyId, so the -1 below shows that a failed read resets it.
    // That is the same value as for a policy without such a copy; only the status differs.
    injectFetchFault();
    EXPECT_EQ(hx.getBlockLevelReplicationCopyForPolicy(10, copyId), 2);
    EXPECT_EQ(copyId, -1);
}

TEST_F(CopySettingsTest, ActivityFlagsWaitTimesAndThrottle) {
    // The return value is the answer itself: 1 active, 0 not active, 2 for a copy that is not in
    // the policy. Testing it for non-zero would mix up active and not found.
    EXPECT_EQ(hx.isAGCopyActive(10, 101, nullptr), 1);
    EXPECT_EQ(hx.isAGCopyActive(10, 102, nullptr), 0);
    EXPECT_EQ(hx.isAGCopyActive(20, 101, nullptr), 2);  // a copy of another policy

    int flags = 0, dedupeFlags = 0;
    EXPECT_EQ(hx.getCopyFlag(102, flags, dedupeFlags), 0);
    EXPECT_EQ(flags, 1024);
    EXPECT_EQ(hx.getCopyFlag(999, flags, dedupeFlags), 2);
    // Still the value read for copy 102: a missing copy leaves the flags as they were.
    EXPECT_EQ(flags, 1024);

    struct Wait {
        int which;
        int value;
    };
    // The selector is a bit mask. Bit 8 gives 30 and bit 16 gives 60; with both set, 8 wins and
    // the result is 30. With neither, even if all other bits are set, the call succeeds and -7
    // stays.
    for (Wait w : {Wait{8, 30}, Wait{16, 60}, Wait{8 | 16, 30}, Wait{0, -7}, Wait{~(8 | 16), -7}}) {
        int value = -7;
        EXPECT_EQ(hx.getWaitTimes(101, w.which, value), 0) << w.which;
        EXPECT_EQ(value, w.value) << w.which;
    }
    int value = -7;
    // The caller gets 2 while the log keeps the underlying 100. The throttle factor below returns
    // 100 directly for the same missing copy.
    EXPECT_EQ(hx.getWaitTimes(999, 8, value), 2);
    EXPECT_TRUE(capture.contains("Failed with error [100]"));

    EXPECT_EQ(hx.getAuxCopyThrottleFactor(101, value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(hx.getAuxCopyThrottleFactor(999, value), 100);
}

TEST_F(CopySettingsTest, StreamRandomizationAndMediaRefresh) {
    bool enabled = false;
    EXPECT_EQ(hx.isStreamRandomizationEnabled(102, enabled), 0);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(hx.isStreamRandomizationEnabled(201, enabled), 0);
    EXPECT_FALSE(enabled);
    // Stream randomization is bit 4 of the policy's flags, found by way of the copy. With ~4 every
    // bit but that one is set, so copy 301 must still read as disabled.
    sql("UPDATE archGroup SET flags = ~4 WHERE id = 30");  // every other flag bit
    EXPECT_EQ(hx.isStreamRandomizationEnabled(301, enabled), 0);
    EXPECT_FALSE(enabled);
    enabled = true;
    EXPECT_EQ(hx.isStreamRandomizationEnabled(999, enabled), 100);
    EXPECT_TRUE(enabled);

    ArchCopyMediaRefreshProp_t prop;
    prop.percentage = 13;
    EXPECT_EQ(hx.getMediaRefreshingProp(101, prop), 100);
    EXPECT_EQ(prop.percentage, 13);
    sql("INSERT INTO archCopyMediaRefreshProp (copyId, targetCopyId, daysAfterWritten, percentage) VALUES"
        " (101, 102, 30, 80)");
    EXPECT_EQ(hx.getMediaRefreshingProp(101, prop), 0);
    // The row now replaces the 13 that the missing property had left in place.
    EXPECT_EQ(prop.targetCopyId, 102);
    EXPECT_EQ(prop.daysAfterWritten, 30);
    EXPECT_EQ(prop.percentage, 80);

    // A property that cannot be read gives the catalogue's code; a missing one
    // is told only with diagnostic logging on.
    injectFetchFault();
    EXPECT_EQ(hx.getMediaRefreshingProp(101, prop), 2011);
    EXPECT_TRUE(capture.contains("getMediaRefreshingProp: injected fault at fetch"));
    EXPECT_EQ(hx.getMediaRefreshingProp(102, prop), 100);
    EXPECT_FALSE(capture.contains("Media Refresh is not enabled for copy [102]"));
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    // Applies the changed setting; the same call for copy 102 logged nothing before and logs its
    // message after this.
    ArchiveManagerHX::setDiagnosticLogging();
    EXPECT_EQ(hx.getMediaRefreshingProp(102, prop), 100);
    EXPECT_TRUE(capture.contains("Media Refresh is not enabled for copy [102]"));
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    // diagnosticLogging belongs to the class, not to hx, so a value left here would carry over
    // into later tests.
    ArchiveManagerHX::diagnosticLogging = -1;
}

TEST_F(CopySettingsTest, GlobalPolicyOfACopy) {
    sql("INSERT INTO archCopyToGlobalPolicy (copyId, globalPolicyId) VALUES (301, 20)");
    int policyId = 0;
    std::string name;
    EXPECT_EQ(hx.getGlobalPolicy(301, policyId, name), 0);
    EXPECT_EQ(policyId, 20);
    EXPECT_EQ(name, "SP-Global");
    policyId = 5;
    EXPECT_EQ(hx.getGlobalPolicy(101, policyId, name), 100);
    EXPECT_EQ(policyId, 5);
}

TEST_F(CopySettingsTest, SourceCopyOfACopy) {
    ArchSourceCopyList_t source;
    EXPECT_EQ(hx.getSourceCopyInfo(102, source), 0);
    EXPECT_EQ(source.o_copyId, 101);
    EXPECT_EQ(source.o_archGroupId, 10);

    ArchSourceCopyList_t none;
    none.o_copyId = 7;
    EXPECT_EQ(hx.getSourceCopyInfo(999, none), 0);
    // A copy without a source is a success, and the old 7 is reset to 0. A failed call, as below,
    // keeps the 7, so 0 reliably means no source only with status 0.
    EXPECT_EQ(none.o_copyId, 0);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archSourceCopyList");
    source.o_copyId = 7;
    EXPECT_EQ(hx.getSourceCopyInfo(102, source), 2011);
    EXPECT_EQ(source.o_copyId, 7);
}

TEST_F(CopySettingsTest, CountsOfMultiplexingAndAdvancedCopies) {
    int count = -1, messageId = -1;
    // Copy 103, neither a default copy nor flagged, multiplexes and delays by
    // one day; the default copy 101 delays too, which makes it no advanced copy.
    sql("UPDATE archGroupCopy SET maxMultiplex = 4, delayedDays = 1 WHERE id = 103;"
        "UPDATE archGroupCopy SET delayedDays = 5 WHERE id = 101");
    // Copy 101 is a default copy that multiplexes; 103's multiplexing does not count.
    EXPECT_EQ(hx.getNumOfMultiplexingCopy(count, messageId), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(messageId, 0x0D000052);
    // Copy 102 delays its copying and carries flag 1024; 103 delays.
    EXPECT_EQ(hx.getNumOfAdvancedCopy(count, messageId), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(messageId, 0x0D000053);

    // Copy 102 counts by its flag 1024 alone: it multiplexes, and no longer delays.
    sql("UPDATE archGroupCopy SET maxMultiplex = 2, delayedDays = 0 WHERE id = 102");
    EXPECT_EQ(hx.getNumOfMultiplexingCopy(count, messageId), 0);
    // Copies 101, as a default copy, and 102, by its flag, make two. Copy 103 has the highest
    // maxMultiplex, 4, but is neither and stays out.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(hx.getNumOfAdvancedCopy(count, messageId), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(messageId, 0x0D000053);

    // A maxMultiplex of 1 is no multiplexing, so the count falls from 2 to 0, and with nothing to
    // report the message id becomes 0 as well.
    sql("UPDATE archGroupCopy SET maxMultiplex = 1");
    EXPECT_EQ(hx.getNumOfMultiplexingCopy(count, messageId), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(messageId, 0);

    // Copies that cannot be counted give the catalogue's code and no message.
    sql("DROP TABLE archGroupCopy");
    // Here the catalogue's 2001 is returned unchanged, not mapped to 2 as in other getters.
    EXPECT_EQ(hx.getNumOfMultiplexingCopy(count, messageId), 2001);
    EXPECT_EQ(messageId, 0);
    EXPECT_EQ(hx.getNumOfAdvancedCopy(count, messageId), 2001);
    EXPECT_EQ(messageId, 0);
    EXPECT_TRUE(capture.contains("no such table: archGroupCopy"));
}

}  // namespace
