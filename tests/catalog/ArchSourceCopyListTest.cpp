// The procedure archSourceCopyList: the chain of copies a copy's data comes from.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Db/Proc/archSourceCopyList.h"
#include "support/TestCatalog.h"

namespace {

using Link = std::pair<int, int>;  // o_copyId, o_sourceCopyId

class SourceCopyList : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Policy 1: copy 31 is a snapshot copy taking from 21, which takes from the
        // primary 11; 11 stores no source (0). Copies 41 and 42 name each other;
        // copy 51 names a copy that no longer exists. Policy 2's primary is 71.
        ASSERT_EQ(catalog.exec(R"(
            INSERT INTO archGroup (id, defaultCopy, SIBlockSizeKB) VALUES (1, 11, 128);
            INSERT INTO archGroupCopy (id, archGroupId, copy, sourceCopyId, flags, dedupeFlags, maxMultiplex,
                                       isSnapCopy, isMirrorCopy) VALUES
                (11, 1, 1, 0, 100, 262144, 4, 0, 0), (21, 1, 2, 11, 200, 0, 1, 0, 1), (31, 1, 3, 21, 300, 0, 1, 1, 0),
                (41, 1, 4, 42, 0, 0, 0, 0, 0), (42, 1, 5, 41, 0, 0, 0, 0, 0), (51, 1, 6, 99, 0, 0, 0, 0, 0),
                (61, 1, 7, 61, 0, 0, 0, 0, 0);
            INSERT INTO archGroup (id, defaultCopy, SIBlockSizeKB) VALUES (2, 71, 64);
            INSERT INTO archGroupCopy (id, archGroupId, copy, sourceCopyId) VALUES (71, 2, 1, 0);
        )"),
                  0);
    }

    std::vector<ArchSourceCopyList_t> run(int copyId) {
        ArchSourceCopyList proc(nullptr);
        proc.setIsolationType(4);
        proc.setValues(copyId);
        std::vector<ArchSourceCopyList_t> rows;
        int state = 0;
        int rc;
        while ((rc = getNextRow(&proc, &state, -1, 0)) == 0) rows.push_back(*proc.getDataPtr());
        EXPECT_EQ(rc, 100) << proc.getErrorStr(rc);
        return rows;
    }

    std::vector<Link> links(int copyId) {
        std::vector<Link> out;
        for (const auto& r : run(copyId)) out.emplace_back(r.o_copyId, r.o_sourceCopyId);
        return out;
    }
};

TEST_F(SourceCopyList, WalksFromTheCopyToTheHeadOfItsChain) {
    EXPECT_EQ(links(31), (std::vector<Link>{{31, 21}, {21, 11}, {11, 11}}));
    EXPECT_EQ(links(11), (std::vector<Link>{{11, 11}}));          // a stored source of 0 is the copy itself
    EXPECT_EQ(links(61), (std::vector<Link>{{61, 61}}));          // so is a source naming the copy
    EXPECT_EQ(links(41), (std::vector<Link>{{41, 42}, {42, 41}}));  // a loop ends at the copy met before
    EXPECT_EQ(links(51), (std::vector<Link>{{51, 99}}));          // a missing source ends the chain
    EXPECT_TRUE(links(77).empty());
}

TEST_F(SourceCopyList, RowsCarryCopyAndPolicySettings) {
    auto rows = run(31);
    ASSERT_EQ(rows.size(), 3u);
    const ArchSourceCopyList_t& snap = rows[0];
    EXPECT_EQ(snap.o_defaultCopyId, 11);
    EXPECT_EQ(snap.o_archGroupId, 1);
    EXPECT_EQ(snap.o_copyFlags, 300);
    EXPECT_EQ(snap.o_isSnapCopy, 1);
    EXPECT_EQ(rows[1].o_isMirrorCopy, 1);
    const ArchSourceCopyList_t& head = rows[2];
    EXPECT_EQ(head.o_dedupeFlags, 262144);
    EXPECT_EQ(head.o_maxMultiplex, 4);
    EXPECT_EQ(head.o_isSnapCopy, 0);
    EXPECT_EQ(head.o_SIBlockSize, 128);

    rows = run(71);  // the settings of the copy's own policy
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector<int>({rows[0].o_archGroupId, rows[0].o_defaultCopyId, rows[0].o_SIBlockSize}),
              std::vector<int>({2, 71, 64}));

    // A copy whose policy row is gone has no default copy and no block size.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, copy, sourceCopyId) VALUES (81, 3, 1, 0)"), 0);
    rows = run(81);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector<int>({rows[0].o_archGroupId, rows[0].o_defaultCopyId, rows[0].o_SIBlockSize}),
              std::vector<int>({3, 0, 0}));
}

}  // namespace
