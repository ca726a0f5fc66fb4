// The cloud database snapshot listing, served through post.
#include <string>
#include <vector>

#include "service/snapchecks/CloudSnapsMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Drives the cloud snapshot listing end to end: rows go into archCloudSnap, a request is posted,
// and the reply is compared field by field. SetUp fills the table through insert; list posts one
// request while a sink copies the reply's values into an Answer the test owns. One test walks the
// filters, the ordering and the cut of wide values. The other covers a record that does not read
// back and a fetch that fails midway, where the reply must carry a failure status and a null
// entries pointer.
constexpr uint64_t kCloudSnaps = 0x0D0001FB;

// The attribute text as backups store it: each string by its field pair and
// the check values of the record kind and of the field.
std::string attributeText(const std::string& first, const std::string& second) {
    // The two values go in unescaped, so they must hold no double quote; a single quote would also
    // end the SQL literal that insert builds around this text.
    return "{30.1607|1.1@508394648.2787239=\"" + first + "\";2.5@508394648.12572100=\"" + second + "\";}";
}

struct Snap {
    std::string name, dbName, dbType, region, attribute1, attribute2;
    int64_t createTime;
    uint32_t archFileId, quadrelId, copyId, status;
    bool operator==(const Snap&) const = default;
};

struct Answer {
    // Stays -1 unless the sink runs, so a reply that never arrives cannot pass for status 0.
    int64_t status = -1;
    std::vector<Snap> snaps;
    // Kept apart from snaps, because an empty list alone does not tell whether the reply's pointer
    // was null.
    bool entriesNull = false;
};

// Subclient 400 has three snapshots (one created before 1970), subclient 401
// one whose attribute record does not read back.
class CloudSnapsTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // The archive file ids do not follow the times: 101 has time 300 and 102 has 200. An
        // answer in file or insertion order would read old, b, a, where the test expects old, a,
        // b.
        insert(400, 5, 100, 2, 11, -50, "snap-old", "db1", "", "", attributeText("a1", "b1"));
        insert(400, 5, 101, 2, 11, 300, "snap-b", "db2", "aurora", "eu", attributeText("a2", ""));
        insert(400, 6, 102, 3, 12, 200, "snap-a", "db1", "mysql", "us", attributeText("", "b3"));
        insert(401, 5, 103, 2, 11, 100, "snap-bad", "db1", "mysql", "us", "not a record");
    }

    void insert(int appId, int clientId, int archFileId, int quadrelId, int copyId, int createTime, const char* name,
                const char* dbName, const char* dbType, const char* region, const std::string& attributes) {
        // The arguments are pasted into the statement text, so none may contain a single quote.
        // Every row starts with status 1.
        sql("INSERT INTO archCloudSnap (appId, clientId, archFileId, quadrelId, copyId, createTime, status,"
            " snapShotName, dbName, dbType, regionName, regionCode, regionId, rdsAttributes) VALUES (" +
            std::to_string(appId) + ", " + std::to_string(clientId) + ", " + std::to_string(archFileId) + ", " +
            std::to_string(quadrelId) + ", " + std::to_string(copyId) + ", " + std::to_string(createTime) +
            ", 1, '" + name + "', '" + dbName + "', '" + dbType + "', '" + region + "', 'code', 9, '" + attributes +
            "')");
    }

    Answer list(ZKA_ArchViewCloudSnapsReq_t request) {
        Answer answer;
        // The sink writes into the local answer by reference, so it has to be set before post, and
        // anew on each call.
        net.setSink([&answer](uint64_t, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_ArchViewCloudSnapsResp_t*>(data);
            answer.status = reply.status;
            answer.entriesNull = reply.entries == nullptr;
            for (uint32_t i = 0; i < reply.count; ++i) {
                const auto& e = reply.entries[i];
                // ASSERT_EQ leaves only the lambda when it fails; the remaining entries are then
                // not copied and the caller's comparison of snaps fails as well.
                ASSERT_EQ(e.reserved, 0u);
                answer.snaps.push_back({e.snapShotName, e.dbName, e.dbType, e.regionName, e.rdsAttribute1,
                                        e.rdsAttribute2, e.createTime, e.archFileId, e.quadrelId, e.copyId,
                                        e.status});
            }
        });
        post(kCloudSnaps, request);
        onlyReply<ZKA_ArchViewCloudSnapsResp_t>(kCloudSnaps + 1);
        net.clearReplies();
        return answer;
    }
};

TEST_F(CloudSnapsTest, SnapshotsOfASubclient) {
    const Snap old{"snap-old", "db1", "", "", "a1", "b1", -50, 100, 2, 11, 1};
    const Snap a{"snap-a", "db1", "mysql", "us", "", "b3", 200, 102, 3, 12, 1};
    const Snap b{"snap-b", "db2", "aurora", "eu", "a2", "", 300, 101, 2, 11, 2};
    // insert writes status 1 throughout, so one row needs another value for the status filter to
    // single it out.
    sql("UPDATE archCloudSnap SET status = 2 WHERE snapShotName = 'snap-b'");
    // Adding 2^32 leaves the low 32 bits as they are: 100 + 2^32 cut to its low half is 100 again.
    // Taken at full width, the window would lie above all the stored times and the case would find
    // nothing.
    const uint64_t high = 1ull << 32;
    // A subclient word from 2^31 up names subclient -400 of its signed image,
    // the number its column holds.
    insert(-400, 5, 104, 2, 11, 50, "snap-neg", "db1", "", "", attributeText("", ""));
    const Snap negative{"snap-neg", "db1", "", "", "", "", 50, 104, 2, 11, 1};
    // Gives the unsigned word with the same bits: -400 becomes 4294966896.
    const auto word = [](int image) { return static_cast<uint32_t>(image); };
    // Subclient 402's snapshots share a time: the archive file, then the copy, orders them.
    const auto tie = [](const char* name, uint32_t archFileId, uint32_t copyId) {
        return Snap{name, "db9", "", "", "", "", 70, archFileId, 2, copyId, 1};
    };
    // Inserted in the reverse of the expected order, so insertion order cannot satisfy the case.
    for (const Snap& t : {tie("tie-106", 106, 11), tie("tie-105-12", 105, 12), tie("tie-105-11", 105, 11)})
        insert(402, 5, t.archFileId, 2, t.copyId, 70, t.name.c_str(), "db9", "", "", attributeText("", ""));
    const char* db1 = "db1";
    // Pasted into the statement this would hold for every row; bound as a value it equals no
    // dbName and the answer is empty.
    const char* quoted = "db1' OR '1'='1";
    // A zero or empty filter leaves its condition out, as the first case shows. The window 100 to
    // 250 keeps only time 200 out of -50, 200 and 300, and the window 200 to 300 keeps both of its
    // ends.
    const struct {
        const char* name;
        ZKA_ArchViewCloudSnapsReq_t request;
        std::vector<Snap> snaps;
    } cases[] = {
        {"every snapshot, oldest first", {0, 400, 0, 0, 0, 0, 0, "", ""}, {old, a, b}},
        {"client (the first value)", {6, 400, 0, 0, 0, 0, 0, "", ""}, {a}},
        {"times cut to their low halves", {0, 400, 0, 0, 100 + high, 250 + high, 0, "", ""}, {a}},
        {"snapshots at both times included", {0, 400, 0, 0, 200, 300, 0, "", ""}, {a, b}},
        {"copy, deployment and name", {0, 400, 11, 0, 0, 0, 2, db1, ""}, {old}},
        {"copy", {0, 400, 12, 0, 0, 0, 0, "", ""}, {a}},
        {"status", {0, 400, 0, 2, 0, 0, 0, "", ""}, {b}},
        {"deployment", {0, 400, 0, 0, 0, 0, 3, "", ""}, {a}},
        {"region", {0, 400, 0, 0, 0, 0, 0, "", "eu"}, {b}},
        {"a name with quotes is a value", {0, 400, 0, 0, 0, 0, 0, quoted, ""}, {}},
        {"one time, ordered by archive file and copy", {0, 402, 0, 0, 0, 0, 0, "", ""},
         {tie("tie-105-11", 105, 11), tie("tie-105-12", 105, 12), tie("tie-106", 106, 11)}},
        {"no snapshots", {0, 499, 0, 0, 0, 0, 0, "", ""}, {}},
        {"a subclient word from 2^31 up", {0, word(-400), 0, 0, 0, 0, 0, "", ""}, {negative}},
    };
    for (const auto& c : cases) {
        const Answer answer = list(c.request);
        EXPECT_EQ(answer.status, 0) << c.name;
        EXPECT_EQ(answer.snaps, c.snaps) << c.name;
        EXPECT_EQ(answer.entriesNull, c.snaps.empty()) << c.name;
    }
}

TEST_F(CloudSnapsTest, FailuresSendNoEntries) {
    // Time 10 puts this readable row before snap-bad at time 100, so a good entry has been listed
    // when the bad record is met; it must not reach the reply.
    insert(401, 5, 90, 2, 11, 10, "snap-good", "db1", "mysql", "us", attributeText("x", "y"));
    const Answer unreadable = list({0, 401, 0, 0, 0, 0, 0, "", ""});
    EXPECT_EQ(unreadable.status, 189);
    EXPECT_TRUE(unreadable.entriesNull);
    EXPECT_EQ(session.getErrorCode(), 189);
    EXPECT_TRUE(capture.contains("Failed unserialize rdsAttributes [not a record]"));

    // A fetch that fails after the first row is answered as the failure it is.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    const Answer failed = list({0, 400, 0, 0, 0, 0, 0, "", ""});
    // The reply carries the general status 2; the database's own number 2011 is looked for in the
    // log line only.
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.entriesNull);
    EXPECT_TRUE(capture.contains("Error retrieving cloud snapshots. Error [2011:"));
}

}  // namespace
