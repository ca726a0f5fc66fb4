// The side-list cursors of a copy narrowed to the clients of a client-list
// document, which the job lists themselves never ask for.
#include <gtest/gtest.h>

#include <string>

#include "Db/Cursor/archMediaPerJobByCopy.h"
#include "catalog/access/RowVisit.h"
#include "platform/db/DBResult.h"
#include "tests/service/jobviews/copyjobs/CopyJobsFixture.h"

namespace {

using copyjobs_test::CopyJobsTest;

class SideListCursors : public CopyJobsTest {
protected:
    // "rc: barcode ..." of the media of copy 10 for the client document.
    static std::string media(const std::string& clients) {
        ArchMediaPerJobByCopy cursor(nullptr);
        cursor.setValues(10, 2, 0, 0, 0, 0, clients.c_str());
        std::string text;
        const int rc = amhx::visitRows(cursor, [&](const ArchMediaPerJobByCopy_t& row) {
            text += std::string(" ") + row.barcode;
            return true;
        });
        return std::to_string(rc) + ":" + text;
    }
    // The same for every client.
    static std::string everyClientsMedia() {
        ArchMediaPerJobByCopy cursor(nullptr);
        cursor.setValues(10, 2, 0, 0, 0, 1, "");
        std::string text;
        const int rc = amhx::visitRows(cursor, [&](const ArchMediaPerJobByCopy_t& row) {
            text += " " + std::to_string(row.jobId) + "@" + std::to_string(row.quadrelId) + "=" + row.barcode;
            return true;
        });
        return std::to_string(rc) + ":" + text;
    }
};

// Job 100's pieces on medium 502 that the joins keep out, each by one
// condition: its archive file of another deployment, of another policy, a
// piece under another deployment or on another copy, and a chunk of the same
// id in another deployment.
TEST_F(SideListCursors, TheMediaOfACopysJobAreThoseOfItsOwnPiecesOnTheCopy) {
    ASSERT_EQ(catalog.exec(
                  "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (502, 'B502', 1);"
                  "INSERT INTO MMVolume (VolumeId, MediaId) VALUES (902, 502);"
                  "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
                  " (1000, 3, 1, 1, 100, 1, 'af1000-3'), (1001, 2, 2, 1, 100, 1, 'af1001');"
                  "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5002, 3, 902), (5003, 2, 902),"
                  " (5004, 2, 902), (5005, 2, 902), (5000, 3, 902);"
                  "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
                  " (5002, 1000, 3, 10, 3), (5003, 1001, 2, 10, 2), (5004, 1000, 3, 10, 2), (5005, 1000, 2, 20, 2)"),
              0);
    EXPECT_EQ(everyClientsMedia(), "100: 100@2=B500 100@2=mp77");
    // Complete on the copy, or being copied from it, counts; waiting there does not.
    const struct {
        int status;
        const char* media;
    } statuses[] = {{102, "100: 100@2=B500 100@2=mp77"}, {103, "100: 100@2=B500 100@2=mp77"}, {101, "100:"}};
    for (const auto& s : statuses) {
        ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET status = " + std::to_string(s.status) +
                               " WHERE jobId = 100 AND archGrpCopyId = 10"),
                  0);
        EXPECT_EQ(everyClientsMedia(), s.media) << s.status;
    }
}

TEST_F(SideListCursors, AClientListNarrowsTheJobsToItsClients) {
    EXPECT_EQ(media("<ClientIdList><Client id=\"901\"/></ClientIdList>"), "100: B500 mp77");
    EXPECT_EQ(media("<ClientIdList><Client id=\"902\"/><Client id=\"903\"/></ClientIdList>"), "100:");
    EXPECT_EQ(media("<ClientIdList></ClientIdList>"), "100:");
    EXPECT_EQ(media("<ClientIdList><Client id=\"901) OR (1=1\"/></ClientIdList>"),
              std::to_string(zk::db::DB_BAD_CALL) + ":");
    EXPECT_EQ(media("0"), std::to_string(zk::db::DB_BAD_CALL) + ":");
}

}  // namespace
