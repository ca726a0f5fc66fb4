// Pages of archive files to content-index from secondary copies, and the
// per-file results handed to the catalogue 20 files a call, through post.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/snapchecks/SecondaryContentIndexingMsgs.h"
#include "tests/service/common/CommonTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::db::faults::Point;
// A reply carries the code of its request plus one, so a page comes back under 0x0D00019F and an
// update's answer under 0x0D0001A1.
constexpr uint64_t kPage = 0x0D00019E;
constexpr uint64_t kUpdate = 0x0D0001A0;
constexpr const char* kUpdateProc = "archUpdateSecondaryContentIndexing";

// The tests post a request and look at the reply, the log and the catalogue. page() and update()
// each expect one reply and clear it before they return, so a test can call them several times in
// a row. A test that expects no reply has to post by itself.
class SecondaryContentIndexing : public commontest::CommonTest {
protected:
    // The values are chosen to show damage on the way: job 5000000000 does not fit in 32 bits, and
    // backup set -3 and end time -20 must keep their signs. File 100 exists in deployments 2 and
    // 3, so an id alone does not name a file. Job 6 has no statistics, which leaves the times of
    // its files at 0.
    void SetUp() override {
        CommonTest::SetUp();
        // Cloud 7 indexes policy 10 from copy 52; policy 11 from its default
        // copy only. Files 100 to 103 of policy 10 (102 invalid, 103 already
        // indexed), 104 of policy 11.
        sql("INSERT INTO archContentIndexingRules (archGroupId, operationType, enabled, cloudId, sourceCopyId) VALUES"
            " (10, 0, 1, 7, 52), (11, 0, 1, 7, 0);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet) VALUES (400, 5, 29, 40, -3);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate) VALUES"
            " (5000000000, 2, 400, 1000, -20);"
            "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, jobId, isValid) VALUES"
            " (100, 2, 'a', 10, 400, 5000000000, 1), (100, 3, 'b', 10, 400, 6, 1), (101, 2, 'c', 10, 400, 6, 1),"
            " (102, 2, 'd', 10, 400, 6, 0), (103, 2, 'e', 10, 400, 6, 1), (104, 2, 'f', 11, 400, 6, 1);"
            "INSERT INTO archSecondaryContentIndexing (archFileId, quadrelId, success) VALUES (103, 2, 1)");
    }

    // The rows are read from entries, which is filled while the reply is being sent; reply serves
    // for the status and the count.
    struct Page {
        ZKA_SecondaryContentIndexingResp_t reply;
        std::vector<SecondaryContentIndexingInfo_t> entries;
    };
    // lastId and lastQuadrel together name the last file already seen, and the page starts right
    // after that pair. After (100, 2) comes file 100 of deployment 3; after (100, 3) comes file
    // 101.
    Page page(int32_t lastId, int32_t lastQuadrel, int32_t maxRows) {
        Page out;
        // The sink has to be in place before the post, since it copies the rows at the moment of
        // sending.
        net.setSink([&out](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_SecondaryContentIndexingResp_t*>(data);
            out.entries.assign(reply.entries, reply.entries + reply.count);
        });
        // 7 is the cloud whose rules apply and the final 0 is the reserved field; both show up in
        // the error line of a failed page.
        ZKA_SecondaryContentIndexingReq_t request{lastId, lastQuadrel, maxRows, 7, 0};
        post(kPage, request);
        out.reply = onlyReply<ZKA_SecondaryContentIndexingResp_t>(kPage + 1);
        net.clearReplies();
        return out;
    }

    // The request only points at the entries, so the vector must live until post returns. The 9 at
    // the end reaches the update procedure as its first input.
    ZKA_SecondaryContentIndexingUpdateResp_t update(std::vector<SecondaryContentIndexingUpdateInfo_t> entries) {
        ZKA_SecondaryContentIndexingUpdateReq_t request{static_cast<uint32_t>(entries.size()), 0, entries.data(), 9};
        post(kUpdate, request);
        const auto reply = onlyReply<ZKA_SecondaryContentIndexingUpdateResp_t>(kUpdate + 1);
        net.clearReplies();
        return reply;
    }

    // Builds n successful results of deployment 2 with file ids counting up from 1000, so the
    // first id in a call tells how many files went before it. For n = 45 the ids run from 1000 to
    // 1044.
    static std::vector<SecondaryContentIndexingUpdateInfo_t> files(int n) {
        std::vector<SecondaryContentIndexingUpdateInfo_t> out(n);
        for (int i = 0; i < n; ++i) out[i] = {2, 1000 + i, 1, 0, 10, 20, 0, 0};
        return out;
    }
};

// Walks the list as a client would, handing the last row of one page to the next request. The
// limit of 2 cuts between file 100 of deployment 3 and file 101, so the second request must go on
// from the pair.
TEST_F(SecondaryContentIndexing, PagesOfFilesToIndex) {
    Page first = page(0, 0, 2);
    EXPECT_EQ(first.reply.status, 0);
    ASSERT_EQ(first.entries.size(), 2u);
    const SecondaryContentIndexingInfo_t& e = first.entries[0];
    // Everything is compared as 64-bit integers, so a job id cut to 32 bits or a lost sign would
    // show.
    EXPECT_EQ(std::vector<int64_t>({e.archFileId, e.quadrelId, e.backupSet, e.appId, e.clientId, e.appType,
                                    e.startTime, e.endTime, e.backupJobId}),
              std::vector<int64_t>({100, 2, -3, 400, 5, 29, 1000, -20, 5000000000}));
    EXPECT_EQ(first.entries[1].quadrelId, 3);
    const Page rest = page(100, 3, 10);
    ASSERT_EQ(rest.entries.size(), 1u) << "invalid, indexed and other policies' files left out";
    EXPECT_EQ(rest.entries[0].archFileId, 101);
    // Being past the last file is no error: status stays 0 and the count is 0.
    const Page none = page(101, 2, 10);
    EXPECT_EQ(none.reply.status, 0);
    EXPECT_EQ(none.reply.count, 0u);
}

// Rows that only one condition keeps out or lets in: policy 12's rule is for
// another cloud and 13's is disabled; 107's recorded result failed and 108's
// success is of its namesake in deployment 3; job 6's statistics in deployment
// 3 are 100/3's only.
TEST_F(SecondaryContentIndexing, EachConditionDecidesTheFilesOfAPage) {
    sql("INSERT INTO archContentIndexingRules (archGroupId, operationType, enabled, cloudId, sourceCopyId) VALUES"
        " (12, 0, 1, 8, 52), (13, 0, 0, 7, 52);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate) VALUES (6, 3, 400, 700, 800);"
        "INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, jobId, isValid) VALUES"
        " (105, 2, 'g', 12, 400, 6, 1), (106, 2, 'h', 13, 400, 6, 1), (107, 2, 'i', 10, 400, 6, 1),"
        " (108, 2, 'j', 10, 400, 6, 1);"
        "INSERT INTO archSecondaryContentIndexing (archFileId, quadrelId, success) VALUES (107, 2, 0), (108, 3, 1)");
    std::vector<std::vector<int64_t>> files;
    // Starting after (100, 2) leaves out that file but not its namesake in deployment 3. Files
    // 101, 107 and 108 belong to job 6 of deployment 2, which still has no statistics, hence their
    // times of 0.
    for (const auto& e : page(100, 2, 10).entries) files.push_back({e.archFileId, e.quadrelId, e.startTime, e.endTime});
    EXPECT_EQ(files, (std::vector<std::vector<int64_t>>{{100, 3, 700, 800}, {101, 2, 0, 0}, {107, 2, 0, 0},
                                                        {108, 2, 0, 0}}));
}

TEST_F(SecondaryContentIndexing, ADatabaseErrorSendsTheFilesReadBefore) {
    // Two fetches succeed and the third fails. Three files qualify here, 100/2, 100/3 and 101, so
    // the page holds the first two and its status 2 tells the client that it is incomplete.
    zk::db::faults::injectAfter(Point::Fetch, 2, 2601);
    const Page broken = page(0, 0, 10);
    EXPECT_EQ(broken.reply.status, 2);
    EXPECT_EQ(broken.entries.size(), 2u);
    EXPECT_TRUE(capture.contains("cloudId [7], reserved [0] with Error Code [2601] : ["));
}

// With no files there is no call at all and the status is 0; with exactly 20 there is no empty
// call after the full one.
TEST_F(SecondaryContentIndexing, ResultsGoInCallsOfTwentyFiles) {
    zk::test::ProcedureStandIn standIn(kUpdateProc, &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {0LL};
    const struct {
        int files;
        std::vector<int> perCall;
    } cases[] = {{0, {}}, {20, {20}}, {45, {20, 20, 5}}};
    for (const auto& c : cases) {
        // The recorded inputs are global and would otherwise add up from case to case.
        zk::test::g_recordedInputs.clear();
        EXPECT_EQ(update(files(c.files)).status, 0) << c.files;
        std::vector<int> perCall;
        int next = 1000;
        for (const auto& inputs : zk::test::g_recordedInputs) {
            EXPECT_EQ(zk::db::asInt64(inputs[0]), 9);
            const std::string doc = zk::db::asText(inputs[1]);
            // Each document must begin with the file after the last one of the call before. For 45
            // files the documents start at 1000, 1020 and 1040, which shows that none is skipped,
            // repeated or out of order.
            EXPECT_EQ(doc.rfind("<root><af id=\"" + std::to_string(next) + "\"", 0), 0u) << doc;
            int n = 0;
            for (size_t at = doc.find("<af "); at != std::string::npos; at = doc.find("<af ", at + 1)) ++n;
            perCall.push_back(n);
            next += n;
        }
        EXPECT_EQ(perCall, c.perCall) << c.files;
    }
}

// The first call fails in both cases. With 60 files the two further full calls still go out, and
// the status is that of the last one, 0. With 25 files the only full call fails, the 5 left over
// are not sent, and the status is 2.
TEST_F(SecondaryContentIndexing, TheLastCallDecidesAndAFailedFullCallKeepsTheRest) {
    zk::test::ProcedureStandIn standIn(kUpdateProc, &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {0LL};
    const struct {
        int files;
        size_t calls;
        int status;
    } cases[] = {{60, 3, 0}, {25, 1, 2}};
    for (const auto& c : cases) {
        capture.clear();
        // The fault names the procedure, so no other call can use it up.
        zk::db::faults::injectNext(Point::Call, 2601, kUpdateProc);
        EXPECT_EQ(update(files(c.files)).status, c.status) << c.files;
        size_t calls = 0;
        // The log line is written for a failed call too, so it counts attempts and not successes.
        for (const auto& line : capture.lines()) calls += line.text.rfind("Executing ArchUpdate", 0) == 0;
        EXPECT_EQ(calls, c.calls) << c.files;
    }
    EXPECT_TRUE(capture.contains("Error executing ArchUpdateSecondaryContentIndexing with i_updateXml [9] [<root>"));
    zk::test::g_recordedAnswer.clear();  // a call without a row fails too
    EXPECT_EQ(update(files(1)).status, 2);
}

// The result is stored before the reply goes out, so a reply that cannot be sent does not undo it.
// The request is posted directly because update() insists on a reply.
TEST_F(SecondaryContentIndexing, AnUnsentUpdateReplyIsLoggedAndTheResultsKept) {
    net.setFailSends(true);
    std::vector<SecondaryContentIndexingUpdateInfo_t> results{{2, 101, 3, 1, -7, 5, 4, 8}};
    ZKA_SecondaryContentIndexingUpdateReq_t request{1, 0, results.data(), 9};
    post(kUpdate, request);
    net.setFailSends(false);
    EXPECT_TRUE(net.replies().empty());
    EXPECT_TRUE(capture.contains("Error sending response ZKA_UPDT_SECONDARY_CONTENTINDXING_RESP - error ["));
    EXPECT_EQ(count("archSecondaryContentIndexing WHERE archFileId = 101 AND success = 3 AND failed = 1"), 1);
}

// A new result replaces the recorded one. File 103 goes from success 1 to 0 and comes up for
// indexing again, while 101 drops out with success 3 just as it would with 1. The offset of
// 5000000000 needs more than 32 bits in its column.
TEST_F(SecondaryContentIndexing, TheCatalogueKeepsEachFilesResult) {
    EXPECT_EQ(update({{2, 101, 3, 1, -7, 5000000000, 4, 8}, {2, 103, 0, 2, 0, 0, 0, 0}}).status, 0);
    EXPECT_EQ(count("archSecondaryContentIndexing WHERE archFileId = 101 AND success = 3 AND failed = 1"
                    " AND bytes = -7 AND \"offset\" = 5000000000 AND flags = 4 AND reserved = 8"),
              1);
    const Page next = page(100, 3, 10);
    ASSERT_EQ(next.entries.size(), 1u) << "101 is indexed now, 103 to be indexed again";
    EXPECT_EQ(next.entries[0].archFileId, 103);
}

}  // namespace
