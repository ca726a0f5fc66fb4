// The analytics exchange, served through post: the machines of a job, storing
// machines and reporting an archive file's analysis.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/snapchecks/AnalyticsMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

constexpr uint64_t kGet = 0x0D0001B5;
constexpr uint64_t kSet = 0x0D0001B7;
constexpr uint64_t kStatus = 0x0D0001B9;

struct Vm {
    std::vector<uint32_t> numbers;  // quadrelId, clientId, appType, backupSetId, appId, pseudoClientId, flags
    std::string name;               // "(null)" for a null name
    uint64_t jobId = 0;
    bool operator==(const Vm&) const = default;
};

class AnalyticsDataTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "1");
        sql("INSERT INTO archAnalyticsVM (jobId, appId, pseudoClientId, quadrelId, clientId, appType, backupSetId,"
            " flags, vmName) VALUES (70, 401, 9, 2, 5, 106, 3, 77, 'vm-b'), (70, 400, 8, 2, 5, 106, 3, 0, ''),"
            " (71, 400, 8, 2, 5, 106, 3, 0, 'other job')");
    }

    std::vector<Vm> get(uint64_t jobId, bool* arrayNull = nullptr) {
        std::vector<Vm> vms;
        net.setSink([&vms, arrayNull](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKNewAnalyticsDataResp_t*>(data);
            if (arrayNull) *arrayNull = reply.entries == nullptr;
            for (uint32_t i = 0; i < reply.count; ++i) {
                const auto& e = reply.entries[i];
                EXPECT_EQ(e.reserved1 | e.reserved2, 0u);
                vms.push_back({{e.quadrelId, e.clientId, e.appType, e.backupSetId, e.appId, e.pseudoClientId, e.flags},
                               e.vmName ? e.vmName : "(null)", e.jobId});
            }
        });
        ZKNewAnalyticsDataReq_t request{jobId};
        post(kGet, request);
        onlyReply<ZKNewAnalyticsDataResp_t>(kGet + 1);
        net.clearReplies();
        return vms;
    }

    template <class Request>
    int64_t statusOf(uint64_t code, Request& request) {
        net.setSink(nullptr);
        post(code, request);
        const auto reply = onlyReply<ZKNewAnalyticsDataStatus_t>(code + 1);
        net.clearReplies();
        EXPECT_EQ(reply.reserved1 | reply.reserved2, 0u);
        return reply.status;
    }
};

TEST_F(AnalyticsDataTest, MachinesOfAJob) {
    const Vm unnamed{{2, 5, 106, 3, 400, 8, 0}, "(null)", 0};
    const Vm named{{2, 5, 106, 3, 401, 9, 0}, "vm-b", 0};  // the stored flags are not passed on
    bool arrayNull = false;
    EXPECT_EQ(get(70), (std::vector<Vm>{unnamed, named}));
    EXPECT_TRUE(get(72, &arrayNull).empty());
    EXPECT_TRUE(arrayNull);

    // A fetch failing after the first row answers that row.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    EXPECT_EQ(get(70), (std::vector<Vm>{unnamed}));
    EXPECT_TRUE(capture.contains("Error retrieving analytics data. Error [2011:"));

    diagnostics("1");
    EXPECT_EQ(get(70).size(), 2u);
    diagnostics("0");
    EXPECT_TRUE(capture.contains("quadrelId [2] clientId [5] appId [401] appType[106], vmName[vm-b]"));
}

// The names reach the catalogue as data: quotes and SQL in them are stored as
// they were sent and run nothing; a null name is stored empty.
TEST_F(AnalyticsDataTest, StoringMachines) {
    char quoted[] = "vm \"x\" \" UNION ALL SELECT 1,2,3,4,5,6,\"y\",7,8, 1";
    char sqlText[] = "a'); DROP TABLE archAnalyticsVM; --";
    ZKNewAnalyticsDataSet_t entries[3]{};
    entries[0] = {2, 5, 106, 3, 500, 1, 4, 80, quoted};
    entries[1] = {2, 5, 106, 3, 501, 1, 0, 80, sqlText};
    entries[2] = {3, 6, 106, 3, 502, 2, 0, 80, nullptr};
    ZKNewAnalyticsDataResp_t request{3, entries};
    EXPECT_EQ(statusOf(kSet, request), 0);
    EXPECT_EQ(get(80), (std::vector<Vm>{{{2, 5, 106, 3, 500, 1, 0}, quoted, 0},
                                        {{2, 5, 106, 3, 501, 1, 0}, sqlText, 0},
                                        {{3, 6, 106, 3, 502, 2, 0}, "(null)", 0}}));
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archAnalyticsVM WHERE jobId = 80 AND appId = 500"), 4);
    EXPECT_TRUE(capture.contains(
        " query Str [SELECT 2,5,106,500,3,80,\"vm \"\"x\"\" \"\" UNION ALL SELECT 1,2,3,4,5,6,\"\"y\"\",7,8, 1\",1,4, 1"
        " UNION ALL SELECT 2,5,106,501,3,80,"));
    EXPECT_TRUE(capture.contains(",1,0, 1 UNION ALL SELECT 3,6,106,502,3,80,\"\",2,0, 1]"));

    ZKNewAnalyticsDataResp_t empty{};
    EXPECT_EQ(statusOf(kSet, empty), 0);
    EXPECT_TRUE(capture.contains(" query Str []. "));

    // A failed call answers its fetch result instead of 0.
    injectFetchFault();
    EXPECT_EQ(statusOf(kSet, request), 2011);
    EXPECT_TRUE(capture.contains("Error setting analytics vms information. Error [2011:"));
}

// An id word from 2^31 up is the negative number its 32-bit column holds, as
// the message's 32-bit fields carry it: the machine is stored under that
// number and handed back as the same 32 bits.
TEST_F(AnalyticsDataTest, StoringMachinesWithAnIdWordFrom2To31) {
    const uint32_t upper = 0x80000000u + 5;
    const struct {
        const char* name;
        uint32_t ZKNewAnalyticsDataSet_t::*id;
        size_t listed;  // its place in the numbers of a listed machine
        const char* column;
    } cases[] = {
        {"deployment", &ZKNewAnalyticsDataSet_t::quadrelId, 0, "quadrelId"},
        {"client", &ZKNewAnalyticsDataSet_t::clientId, 1, "clientId"},
        {"type", &ZKNewAnalyticsDataSet_t::appType, 2, "appType"},
        {"backup set", &ZKNewAnalyticsDataSet_t::backupSetId, 3, "backupSetId"},
        {"subclient", &ZKNewAnalyticsDataSet_t::appId, 4, "appId"},
        {"pseudo-client", &ZKNewAnalyticsDataSet_t::pseudoClientId, 5, "pseudoClientId"},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM archAnalyticsVM WHERE jobId = 80");
        ZKNewAnalyticsDataSet_t entry{2, 5, 106, 3, 501, 1, 0, 80, nullptr};
        entry.*c.id = upper;
        ZKNewAnalyticsDataResp_t request{1, &entry};
        EXPECT_EQ(statusOf(kSet, request), 0) << c.name;
        EXPECT_EQ(catalog.scalar(std::string("SELECT ") + c.column + " FROM archAnalyticsVM WHERE jobId = 80"),
                  INT32_MIN + 5)
            << c.name;
        std::vector<uint32_t> numbers{2, 5, 106, 3, 501, 1, 0};
        numbers[c.listed] = upper;
        EXPECT_EQ(get(80), (std::vector<Vm>{{numbers, "(null)", 0}})) << c.name;
    }
}

// A machine stored again (job 70, subclient 401, pseudo-client 9) takes every
// value of the new row, and keeps the result reported on it.
TEST_F(AnalyticsDataTest, AMachineStoredAgainTakesTheNewValuesAndKeepsItsReport) {
    sql("UPDATE archAnalyticsVM SET noDocs = 21, archFileId = 1234, status = 3, reportKind = 6"
        " WHERE jobId = 70 AND appId = 401");
    char name[] = "vm-renamed";
    ZKNewAnalyticsDataSet_t entry{12, 15, 107, 13, 401, 9, 78, 70, name};
    ZKNewAnalyticsDataResp_t request{1, &entry};
    EXPECT_EQ(statusOf(kSet, request), 0);
    EXPECT_EQ(get(70), (std::vector<Vm>{{{2, 5, 106, 3, 400, 8, 0}, "(null)", 0},
                                        {{12, 15, 107, 13, 401, 9, 0}, "vm-renamed", 0}}));
    EXPECT_EQ(catalog.text("SELECT flags || ' ' || noDocs || ' ' || archFileId || ' ' || status || ' ' || reportKind"
                           " FROM archAnalyticsVM WHERE jobId = 70 AND appId = 401"),
              "78 21 1234 3 6");
}

// A report names its machine by job, subclient and pseudo-client together:
// the job's other machine of subclient 401 and job 71's machine 401/9 keep
// their state. The job's machines of one subclient list by pseudo-client.
TEST_F(AnalyticsDataTest, AReportReachesOnlyItsOwnPseudoClient) {
    sql("INSERT INTO archAnalyticsVM (jobId, appId, pseudoClientId, quadrelId, clientId, appType, backupSetId, flags,"
        " vmName) VALUES (70, 401, 10, 2, 5, 106, 3, 0, 'vm-c'), (71, 401, 9, 2, 5, 106, 3, 0, 'vm-b')");
    ZKNewAnalyticsReportStatus_t report{70, 0, 6, 401, 9, 1234, 3, 12};
    EXPECT_EQ(statusOf(kStatus, report), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || '/' || pseudoClientId || ':' || noDocs, ' ') FROM (SELECT *"
                           " FROM archAnalyticsVM WHERE appId = 401 ORDER BY jobId, pseudoClientId)"),
              "70/9:12 70/10:0 71/9:0");
    std::vector<std::string> names;
    for (const Vm& vm : get(70)) names.push_back(vm.name);
    EXPECT_EQ(names, (std::vector<std::string>{"(null)", "vm-b", "vm-c"}));
}

TEST_F(AnalyticsDataTest, ReportingAnAnalysis) {
    const uint64_t high = 1ull << 32;
    // Ids too wide for their columns name no machine and are never stored cut:
    // nothing is written, never on machine 401/9 of the ids' low halves.
    const ZKNewAnalyticsReportStatus_t wide[] = {
        {70, 0, 6, 401 + high, 9, 1234, 3, 1},
        {70, 0, 6, 401, 9 + high, 1234, 3, 1},
        {70, 0, 6, 401, 9, 1234 + high, 3, 1},
    };
    for (ZKNewAnalyticsReportStatus_t w : wide) {
        EXPECT_EQ(statusOf(kStatus, w), 0);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAnalyticsVM WHERE noDocs <> 0 OR archFileId <> 0"), 0);
    }
    EXPECT_TRUE(capture.contains("Error updating analytics status: an id does not fit its column"));

    // Only the low 32 bits of the report kind's word count.
    ZKNewAnalyticsReportStatus_t report{70, 0, 6 + high, 401, 9, 1234, 3, 5000000000ull};
    EXPECT_EQ(statusOf(kStatus, report), 0);
    EXPECT_EQ(catalog.scalar("SELECT noDocs FROM archAnalyticsVM WHERE jobId = 70 AND appId = 401"), 5000000000LL);
    EXPECT_EQ(catalog.scalar("SELECT archFileId + status * 10000 + reportKind * 100000 FROM archAnalyticsVM"
                             " WHERE jobId = 70 AND appId = 401"),
              1234 + 30000 + 600000);
    EXPECT_TRUE(capture.contains("input params: jobId [70], noDocs [5000000000], appId [401], archFileId[1234], "
                                 "status [3], pseudoClientId[9]"));

    // A machine the job does not hold: the row reports it, the answer stays 0.
    capture.clear();
    ZKNewAnalyticsReportStatus_t unknown{70, 0, 6, 499, 9, 1, 3, 1};
    EXPECT_EQ(statusOf(kStatus, unknown), 0);
    EXPECT_TRUE(capture.contains("Error updating analytics status. Error [0:"));

    injectFetchFault();
    EXPECT_EQ(statusOf(kStatus, report), 2011);
    EXPECT_TRUE(capture.contains("Error updating analytics status. Error [2011:"));
}

}  // namespace
