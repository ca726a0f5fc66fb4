// The dedup databases that a silo job archives, through post: the marks it
// writes and the sub-stores it lists with their access paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/siloarchiving/SiloMsgs.h"
#include "tests/service/siloarchiving/SiloFixture.h"

namespace {

using namespace silotest;

// "status | quadrel store sub-store access-path path user password | ...".
std::string describe(const ZKA_ListDDBForArchiveResp_t& reply) {
    std::string text = std::to_string(reply.status);
    if (reply.unused1 || reply.unused2 || *reply.text1 || *reply.text2) text += " trailing fields set";
    for (uint32_t i = 0; i < reply.numOfEntries; ++i) {
        const DDBPathMsgs_t& e = reply.entries[i];
        text += " | " + std::to_string(e.quadrelId) + " " + std::to_string(e.SIDBStoreId) + " " +
                std::to_string(e.subStoreId) + " " + std::to_string(e.accessPathId) + " " + e.path + " " +
                e.userName + " " + e.password;
        if (e.unused || *e.text1 || *e.text2) text += " trailing fields set";
    }
    return text;
}

class DDBForArchiveTest : public SiloFixture {
protected:
    std::string listDDB(uint64_t jobId, uint64_t copyId, const std::string& peer = "ma2",
                        InProcessPeer kind = InProcessPeer::Remote) {
        InProcessNetwork net(peer, kind);
        std::string text = "no reply";
        net.setSink([&](uint64_t code, uint64_t, const void* data, size_t) {
            EXPECT_EQ(code, 0x0D000167u);
            text = describe(*static_cast<const ZKA_ListDDBForArchiveResp_t*>(data));
        });
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        ZKA_ListDDBForArchiveReq_t req{jobId, copyId};
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        hx.post(0x0D000166, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return text;
    }

    // The job marks of stores 1 to 4.
    std::string marks() {
        std::string text;
        for (int store = 1; store <= 4; ++store)
            text += std::to_string(catalog.scalar("SELECT SIDBSiloJobId FROM IdxSIDBStore WHERE SIDBStoreId = " +
                                                  std::to_string(store))) +
                    " ";
        return text;
    }
};

// Store 1 is marked and listed; store 4, marked by an earlier call of the job,
// is listed again; the two sub-stores on access path 7 both get its login.
TEST_F(DDBForArchiveTest, ReadyAndEarlierMarkedStoresAreListedWithTheirAccessPaths) {
    EXPECT_EQ(listDDB(500, kSiloCopy),
              "0 | 2 1 11 7 /ddb/7 u7 enc-7 | 2 1 12 7 /ddb/7 u7 enc-7 | 2 4 41 3 /ddb/3 u3 enc-3");
    EXPECT_EQ(marks(), "500 0 0 500 ");
    EXPECT_TRUE(capture.contains("Called for SILO copy [201]"));
    EXPECT_TRUE(capture.contains("Got IdxAccessPathId [3,7] for copyId [101]"));
    EXPECT_FALSE(capture.contains("enc-7"));

    // Another job takes store 1 over; store 4 stays the first job's.
    EXPECT_EQ(listDDB(600, kSiloCopy), "0 | 2 1 11 7 /ddb/7 u7 enc-7 | 2 1 12 7 /ddb/7 u7 enc-7");
    EXPECT_EQ(marks(), "600 0 0 500 ");

    // Job 2^31 + 700 marks with the negative number its column holds, whether
    // the word comes widened with its sign or not.
    const std::string marked = std::to_string(INT32_MIN + 700) + " 0 0 500 ";
    for (const uint64_t word : {uint64_t{0x800002BC}, static_cast<uint64_t>(INT32_MIN + 700)}) {
        EXPECT_EQ(listDDB(word, kSiloCopy), "0 | 2 1 11 7 /ddb/7 u7 enc-7 | 2 1 12 7 /ddb/7 u7 enc-7") << word;
        EXPECT_EQ(marks(), marked) << word;
    }
}

// Stores 5 to 8 of the dedup copy: 5 is ready through a volume archived as 3
// and a silo status of 1, sealed and first backed up at second 1 and holding a
// single byte; 6 has no volume to archive yet, 7 no first backup, 8 no data.
// Store 2, of the other dedup copy, already carries the job's mark.
TEST_F(DDBForArchiveTest, OnlyReadyStoresOfTheDedupCopyAreMarkedAndListed) {
    sql("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (101, 5, 2), (101, 6, 2),"
        " (101, 7, 2), (101, 8, 2);"
        "INSERT INTO IdxSIDBStore (SIDBStoreId, QuadrelId, SealedTime, FirstBackupTime, TotalDataSizeBytes,"
        " SIDBSiloStatus, SIDBSiloJobId) VALUES (5, 2, 1, 1, 1, 1, 0), (6, 2, 100, 100, 5000, 0, 0),"
        " (7, 2, 100, 0, 5000, 0, 0), (8, 2, 100, 100, 0, 0, 0);"
        "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, SIDBStoreId, SiloStatus) VALUES (7, 'V7', 0, 5, 3),"
        " (8, 'V8', 0, 6, 1), (9, 'V9', 0, 7, 2), (10, 'V10', 0, 8, 2);"
        "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId, IdxAccessPathId) VALUES (5, 51, 2, 3),"
        " (2, 21, 2, 9);"
        "UPDATE IdxSIDBStore SET SIDBSiloJobId = 800 WHERE SIDBStoreId = 2");
    EXPECT_EQ(listDDB(800, kSiloCopy),
              "0 | 2 1 11 7 /ddb/7 u7 enc-7 | 2 1 12 7 /ddb/7 u7 enc-7 | 2 5 51 3 /ddb/3 u3 enc-3");
    EXPECT_EQ(catalog.text("SELECT group_concat(SIDBStoreId) FROM (SELECT SIDBStoreId FROM IdxSIDBStore"
                           " WHERE SIDBSiloJobId = 800 ORDER BY SIDBStoreId)"),
              "1,2,5");
}

TEST_F(DDBForArchiveTest, NothingToListAnswersStatusZero) {
    EXPECT_EQ(listDDB(500, kOtherSiloCopy, "ma3"), "0");  // dedup databases of copy 102 are not archived
    // Nor are those of a dedup copy with other bits than 0x20000 set.
    sql("UPDATE archGroupCopy SET dedupeFlags = 1 WHERE id = 101");
    EXPECT_EQ(listDDB(600, kSiloCopy), "0");
    sql("UPDATE archGroupCopy SET dedupeFlags = 131072 WHERE id = 101");
    sql("UPDATE IdxSIDBStore SET SIDBSiloStatus = 2 WHERE SIDBStoreId = 1");
    EXPECT_EQ(listDDB(700, kSiloCopy), "0");  // no store ready, none marked by job 700
    EXPECT_EQ(marks(), "0 0 0 500 ");
}

TEST_F(DDBForArchiveTest, FailuresAnswerStatusTwo) {
    const struct Case {
        const char* what;
        const char* change;
        const char* undo;
        uint64_t copyId;
        const char* peer;
        std::string expected;
        const char* logged;
    } cases[] = {
        {"a media agent of another copy", "", "", kSiloCopy, "ma3", "2",
         "Client [912] is not a media agent of the copy or of its source copy: the request is refused."},
        {"a client that is no media agent", "", "", kSiloCopy, "cl", "2", "Client [913] is not"},
        {"an unknown silo copy", "", "", 999, "zkd", "2", "needToRunDDBArchive for SILO copy [999]: "},
        {"a silo copy without its dedup copy", "UPDATE archGroupCopy SET sourceCopyId = 103 WHERE id = 201",
         "UPDATE archGroupCopy SET sourceCopyId = 101 WHERE id = 201", kSiloCopy, "zkd", "2", "needToRunDDBArchive for dedup copy [103]: "},
        {"marks that cannot be written",
         "CREATE TRIGGER refuseMark BEFORE UPDATE ON IdxSIDBStore BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuseMark", kSiloCopy, "ma1", "2", "Failed to set SIDBSiloJobId for copyId [101]: refused"},
        {"access paths that cannot be read", "ALTER TABLE IdxAccessPath RENAME TO IdxAccessPathGone",
         "ALTER TABLE IdxAccessPathGone RENAME TO IdxAccessPath", kSiloCopy,
         "ma1", "2 | 2 1 11 7    | 2 1 12 7    | 2 4 41 3   ",
         "Failed to get IdxAccessPath entries for IdxAccessPathId [3,7]: "},
        {"an access path that cannot be read after the first: those before it keep their login",
         "ALTER TABLE IdxAccessPath RENAME TO IdxAccessPathRows;"
         "CREATE VIEW IdxAccessPath AS SELECT IdxAccessPathId, ClientId, IdxCacheId, flags,"
         " CASE WHEN IdxAccessPathId = 7 THEN json('unreadable') ELSE Path END AS Path, Username, Password"
         " FROM IdxAccessPathRows",
         "DROP VIEW IdxAccessPath; ALTER TABLE IdxAccessPathRows RENAME TO IdxAccessPath", kSiloCopy, "ma1",
         "2 | 2 1 11 7    | 2 1 12 7    | 2 4 41 3 /ddb/3 u3 enc-3",
         "Failed to get IdxAccessPath entries for IdxAccessPathId [3,7]: malformed JSON"},
    };
    for (const Case& c : cases) {
        if (*c.change) sql(c.change);
        const bool hostProcess = std::string(c.peer) == "zkd";
        EXPECT_EQ(listDDB(500, c.copyId, c.peer, hostProcess ? InProcessPeer::LocalHostProcess : InProcessPeer::Remote),
                  c.expected)
            << c.what;
        EXPECT_TRUE(capture.contains(c.logged)) << c.what;
        if (*c.undo) sql(c.undo);
    }
    // Reads that fail after the fetches that went through before them.
    const struct {
        int passes;
        const char* logged;
    } reads[] = {
        {1, "Failed to read whether client [910] is a media agent of the copy or of its source copy."},
        {5, "Failed to get IdxSIDBStore entries for copyId [101]: injected fault at fetch"},
        {6, "Failed to get IdxSIDBSubStore entries for copyId [101] SIDBStoreId [1]: injected fault at fetch"},
    };
    for (const auto& r : reads) {
        capture.clear();
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, r.passes, 2011);
        EXPECT_EQ(listDDB(500, kSiloCopy, "ma1", InProcessPeer::Remote), "2") << r.logged;
        zk::db::faults::clearAll();
        EXPECT_TRUE(capture.contains(r.logged)) << r.logged;
    }
}

}  // namespace
