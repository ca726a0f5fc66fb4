// A media refresh job on the real catalogue procedures, on one copy and on a
// whole policy: media qualified and their archive-file copies added to the
// transitive copy with bad media skipped (events of ten names), the work list
// handed out by the auxiliary copy's readers, the completion check with the
// marks of copied jobs and the event of skipped jobs, the repopulation that
// moves the refreshed chunks back, and the attempt end that gives the lent
// active media back for statuses 1, 14 and 16 only.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/jobs/WaitingStreams.h"
#include "tests/chunkhandlers/refresh/RefreshKit.h"

namespace refreshtest {
namespace {

constexpr int kSkippedMediaEvent = 0x20000109;
constexpr int kSkippedJobsEvent = 0xD0000BB;
constexpr int kRefreshedMediaEvent = 0xD0000BC;
constexpr int kBadMedia = 12;
constexpr int kActiveVolume = 690;
constexpr int kNewVolume = 801;  // written by the job
constexpr int kRunning = 3, kDone = 4;

inline Script g_marks, g_status;

class RefreshRoadTest : public RefreshTest {
protected:
    RefreshRoadTest() {
        g_marks = {};
        g_marks.rows = {{0LL}};
        // Two sound media with three chunks, and bad media each with one chunk.
        medium(601, "BC601");
        medium(602, "BC602");
        fileOnMedia(7001, {{70001, 1, 601}, {70002, 2, 601}});
        fileOnMedia(7002, {{70003, 1, 602}});
        for (int i = 0; i < kBadMedia; ++i) {
            medium(610 + i, "BAD" + std::to_string(i), {.bad = true});
            fileOnMedia(7100 + i, {{71000 + i, 1, 610 + i}});
        }
        exec("UPDATE MMMedia SET MediaTypeId = 10001");
        medium(kNewVolume, "NEW801");
        medium(kActiveVolume, "ACTIVE");
        activeMedium(kActiveVolume);
    }

    std::vector<zk::log::Event> eventsOf(int messageId) const {
        std::vector<zk::log::Event> events;
        for (const zk::log::Event& e : capture.events())
            if (e.messageId == messageId) events.push_back(e);
        return events;
    }

    // The job's chunks as the inherited readers get them: one reader for each
    // stream pair of the work list, reserved and handed chunks until none is left.
    std::vector<long long> handOut(RefreshHandler& handler) {
        for (int made = 0; made < 4 && handler.createNewReaders(kRefreshJob, 1, false); ++made) {
        }
        std::vector<long long> chunks;
        for (const long long readerId : readerIds()) {
            reserveReader(static_cast<int>(readerId), 71, 72, 0, 0, 0, kRefreshJob);
            for (int call = 0; call < 5; ++call) {
                AMStreamReaderInfo reader;
                EXPECT_TRUE(handler.getNextChunks(kRefreshJob, static_cast<int>(readerId), 0, 0, reader));
                if (reader.chunks.empty()) break;
                for (const auto& [key, chunk] : reader.chunks) chunks.push_back(chunk.archChunkId);
            }
        }
        std::sort(chunks.begin(), chunks.end());
        return chunks;
    }
    std::vector<long long> readerIds() {
        std::vector<long long> ids;
        for (long long id = 0;;) {
            id = catalog.scalar("SELECT COALESCE(MIN(StreamReaderId), 0) FROM ArchJobStreamStatus WHERE JobId = 950 "
                                "AND StreamReaderId > " + std::to_string(id));
            if (id == 0) return ids;
            ids.push_back(id);
        }
    }

    zk::test::ProcedureStandIn marks{"markCopiedJobCopies", &scriptedBody<g_marks>};
};

TEST_F(RefreshRoadTest, AJobOnOneCopyRefreshesItsMedia) {
    refreshJob(kSourceCopy);
    RefreshHandler handler;
    ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    EXPECT_EQ(handler.jobCopy(), kTransitiveCopy);

    // Qualified media: the sound ones added, the bad ones skipped and named ten to an event.
    EXPECT_EQ(refreshState(601), refreshstate::kAdded);
    EXPECT_EQ(refreshState(610), refreshstate::kQualified);
    std::vector<std::string> skipped;
    for (const zk::log::Event& e : eventsOf(kSkippedMediaEvent)) skipped.push_back(textsOf(e)[0]);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].substr(0, skipped[0].find(' ')), "BAD0,BAD1,BAD2,BAD3,BAD4,BAD5,BAD6,BAD7,BAD8,BAD9");
    EXPECT_EQ(skipped[1], "BAD10,BAD11 media are skipped from being refreshed since either they or their dependent "
                          "media are bad.");
    EXPECT_EQ(handler.messageId(), kSkippedMediaEvent);

    // The work list, its waiting streams under the refresh job type and the active medium lent.
    EXPECT_EQ(workRows(workstate::kWaiting, kTransitiveCopy), 3);
    EXPECT_TRUE(handler.isChunksInserted());
    EXPECT_EQ(activeCopyOf(kActiveVolume), kTransitiveCopy);
    zk::jobs::resetWaitingStreams();
    ASSERT_TRUE(handler.updateTotalDataByJob(kRefreshJob));
    ASSERT_FALSE(zk::jobs::waitingStreams().empty());
    for (const zk::jobs::WaitingStream& s : zk::jobs::waitingStreams()) {
        EXPECT_EQ(s.jobType, 25);
        EXPECT_EQ(s.srcCopyId, kSourceCopy);
        EXPECT_EQ(s.destCopyId, kTransitiveCopy);
    }
    zk::jobs::resetWaitingStreams();

    // The inherited readers hand out every chunk of the work list.
    EXPECT_EQ(handOut(handler), (std::vector<long long>{70001, 70002, 70003}));
    int status = 0;
    ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, kRunning);
    ASSERT_EQ(g_marks.calls.size(), 1u);
    EXPECT_EQ(zk::db::asInt64(g_marks.calls[0][2]), kTransitiveCopy);

    // Refreshed chunks of the first medium go back to the copy on repopulation.
    chunkRefreshed(7001, 80001, kNewVolume, 0);
    chunkRefreshed(7001, 80002, kNewVolume, 1000);
    capture.clear();
    ASSERT_TRUE(handler.checkForJobCompletion(status, false, true));
    const std::vector<zk::log::Event> refreshed = eventsOf(kRefreshedMediaEvent);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(textsOf(refreshed[0]), std::vector<std::string>{"BC601"});
    EXPECT_EQ(refreshState(601), refreshstate::kRefreshed);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE archFileId = 7001 AND archCopyId = 11 AND "
                             "archChunkId IN (80001, 80002)"),
              2);
    EXPECT_EQ(eventsOf(kSkippedMediaEvent).size(), 2u);  // the bad media are tried again and skipped again

    // Copied work is done; the catalogue's status body knows no finished job
    // with errors (6), so a scripted one says it skipped aged jobs.
    exec("UPDATE ArchChunkToReplicate SET Status = " + std::to_string(workstate::kCopied));
    ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
    EXPECT_EQ(status, kDone);
    EXPECT_TRUE(eventsOf(kSkippedJobsEvent).empty());
    g_status.rows = {{0LL, 6LL, 1LL, 0LL, 0LL}};
    zk::test::ProcedureStandIn finishedWithErrors{"archChunkToReplicateGetJobStatus", &scriptedBody<g_status>};
    ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
    EXPECT_EQ(handler.getJobStatus(), 6);
    EXPECT_EQ(eventsOf(kSkippedJobsEvent).size(), 1u);
    EXPECT_EQ(handler.messageId(), kSkippedJobsEvent);
}

TEST_F(RefreshRoadTest, AJobOnThePolicyRefreshesEveryCopyAndEndsItsAttempts) {
    // A second copy that refreshes its media, with one sound medium.
    refreshCopy(13, 14);
    medium(640, "BC640");
    exec("UPDATE MMMedia SET MediaTypeId = 10001 WHERE MediaId = 640");
    fileOnMedia(7200, {{72000, 1, 640}}, 100, 13);
    refreshJob(0);
    RefreshHandler handler;
    ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, true));
    EXPECT_EQ(handler.jobCopy(), 0);
    EXPECT_EQ(workRows(workstate::kWaiting, kTransitiveCopy), 3);
    EXPECT_EQ(workRows(workstate::kWaiting, 14), 1);
    EXPECT_EQ(refreshState(640), refreshstate::kAdded);
    EXPECT_EQ(handOut(handler), (std::vector<long long>{70001, 70002, 70003, 72000}));
    int status = 0;
    ASSERT_TRUE(handler.checkForJobCompletion(status, false, false));
    std::vector<long long> marked;
    for (const auto& inputs : g_marks.calls) marked.push_back(zk::db::asInt64(inputs[2]));
    EXPECT_EQ(marked, (std::vector<long long>{kTransitiveCopy, 14}));

    // The attempt end gives the active medium back only for statuses 1, 14 and 16.
    chunkRefreshed(7200, 82000, kNewVolume, 0, 1000, 14);
    struct Case {
        int status;
        int activeCopy;
        bool moved;
    };
    const Case cases[] = {{2, kTransitiveCopy, false}, {14, kSourceCopy, true}, {1, kSourceCopy, false},
                          {16, kSourceCopy, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        capture.clear();
        // A resumed attempt lends the active medium again.
        ASSERT_TRUE(handler.initialize(kRefreshJob, 0, 0, ZKOpType{25}, false));
        EXPECT_EQ(activeCopyOf(kActiveVolume), kTransitiveCopy);
        handler.updateOnAttemptEnd(ZKJobStatus{c.status}, 0);
        EXPECT_EQ(activeCopyOf(kActiveVolume), c.activeCopy);
        EXPECT_EQ(eventsOf(kRefreshedMediaEvent).size(), c.moved ? 1u : 0u);
        EXPECT_EQ(handler.getErrorCode(), 0);
    }
    EXPECT_EQ(refreshState(640), refreshstate::kRefreshed);
}

}  // namespace
}  // namespace refreshtest
