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
};

TEST_F(SideListCursors, AClientListNarrowsTheJobsToItsClients) {
    EXPECT_EQ(media("<ClientIdList><Client id=\"901\"/></ClientIdList>"), "100: B500 mp77");
    EXPECT_EQ(media("<ClientIdList><Client id=\"902\"/><Client id=\"903\"/></ClientIdList>"), "100:");
    EXPECT_EQ(media("<ClientIdList></ClientIdList>"), "100:");
    EXPECT_EQ(media("<ClientIdList><Client id=\"901) OR (1=1\"/></ClientIdList>"),
              std::to_string(zk::db::DB_BAD_CALL) + ":");
    EXPECT_EQ(media("0"), std::to_string(zk::db::DB_BAD_CALL) + ":");
}

}  // namespace
