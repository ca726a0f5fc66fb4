// The procedure archFileByName on a small catalogue: the archive file and copy
// it finds for a name, its failure rows 49 and 149, patterns and job listings.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Db/Proc/archFileByName.h"
#include "support/TestCatalog.h"

namespace {

using Found = std::tuple<int, int, int>;  // r_archFileId, r_jobId, r_archCopyId

// Filled by position in the cases below, and fields left out are 0: {"dup", 0, 500} asks for
// instance 500, and {"a.file", 0, 0, 0, 2} for copy precedence 2. A new field belongs at the end,
// or the cases change their meaning.
struct Inputs {
    const char* name;
    int appId = 0, instanceId = 0, clientId = 0, copyPrecedence = 0, includeAgedData = 0, pattern = 0, flags = 0;
};

// Each test gets the catalogue that SetUp fills, then calls the procedure through run(), or
// through found() when only the file, job and copy matter.
class ArchFileByNameBody : public zk::test::CatalogTest {
protected:
    // Archive file 13 exists in deployments 2 and 3, so a join on the id alone would mix 'job.one'
    // with 'other.job'. 'aged' differs from its neighbours only by flags 256 on its copy row. The
    // rows of 'a.file' name copy 3 before copy 7, so neither insertion order nor copy id leads to
    // the expected copy.
    void SetUp() override {
        // Copies 7 (copy number 1) and 3 (copy number 2) of policy 1; subclients 5 and 6. Deployment 3
        // has an archive file 13 in job 80 and the only valid copy of 'orphan' (17). 'no.stream' and
        // 'far.stream' lie on streams that their copies do not have, and so does 'no.app', which names a
        // subclient that the catalogue does not know. Job 80 holds 'job.one' (on both copies), 'job.two',
        // 'no.app', the invalid 'job.three', 'aged' and 'orphan'.
        ASSERT_EQ(catalog.exec(R"(
            INSERT INTO APP_Application (id, clientId, appTypeId, instance) VALUES (5, 50, 33, 500), (6, 60, 44, 600);
            INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (7, 1, 1), (3, 1, 2);
            INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (1, 7, 1, 11), (1, 3, 2, 12);
            INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, cTime, jobId, isValid) VALUES
                (10, 'a.file', 2, 1, 5, 1000, 77, 1), (11, 'dup', 2, 1, 5, 0, 78, 1), (12, 'dup', 2, 1, 6, 0, 79, 1),
                (13, 'job.one', 2, 1, 5, 0, 80, 1), (14, 'job.two', 2, 1, 5, 0, 80, 1),
                (15, 'job.three', 2, 1, 5, 0, 80, 0), (16, 'aged', 2, 1, 5, 0, 80, 1), (17, 'orphan', 2, 1, 5, 0, 80, 1),
                (18, 'it''s', 2, 1, 5, 0, 83, 1), (13, 'other.job', 3, 1, 5, 0, 80, 1),
                (19, 'no.stream', 2, 1, 5, 0, 84, 1), (20, 'far.stream', 2, 1, 5, 0, 85, 1),
                (21, 'no.app', 2, 1, 9, 0, 80, 1);
            INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum, flags) VALUES
                (10, 2, 3, 1, 2, 0), (10, 2, 7, 1, 1, 0), (11, 2, 7, 1, 1, 0), (12, 2, 7, 1, 1, 0),
                (13, 2, 7, 1, 1, 0), (14, 2, 3, 1, 2, 0), (15, 2, 7, 1, 1, 0), (16, 2, 7, 1, 1, 256),
                (18, 2, 7, 1, 1, 0), (17, 2, 7, 0, 1, 0), (17, 3, 7, 1, 1, 0), (13, 3, 7, 1, 1, 0),
                (19, 2, 3, 1, 1, 0), (20, 2, 7, 1, 3, 0), (21, 2, 3, 1, 1, 0), (13, 2, 3, 1, 2, 0);
        )"),
                  0);
    }

    std::vector<ArchFileByName_t> run(const Inputs& in) {
        ArchFileByName proc(nullptr);
        proc.setIsolationType(4);
        // The literal 0 between includeAgedData and pattern is an argument that no case varies.
        proc.setValues(in.name, in.appId, in.instanceId, in.clientId, in.copyPrecedence, in.includeAgedData, 0,
                       in.pattern, in.flags);
        std::vector<ArchFileByName_t> rows;
        // Starts at 0 and must live across the whole loop, since getNextRow keeps its place in it.
        int state = 0;
        int rc;
        while ((rc = getNextRow(&proc, &state, -1, 0)) == 0) rows.push_back(*proc.getDataPtr());
        // 100 is the normal end of the rows. Any other code fails the test, with the reader's
        // text; EXPECT is used because ASSERT cannot return from a function that gives back a
        // value.
        EXPECT_EQ(rc, 100) << proc.getErrorStr(rc);
        return rows;
    }

    // Keeps the order of the rows, so comparing the result checks the sorting as well as the
    // content.
    std::vector<Found> found(const Inputs& in) {
        std::vector<Found> out;
        for (const auto& r : run(in)) out.emplace_back(r.r_archFileId, r.r_jobId, r.r_archCopyId);
        return out;
    }
};

// Empty rows mean that the procedure returned nothing, which differs from a failure row such as
// {-1, 49, 0}.
struct ByNameCase {
    const char* what;
    Inputs inputs;
    std::vector<Found> rows;
};

// A failure row has -1 as archive file id and carries its code, 49 or 149, in the job id column.
// 49 is for a name that no archive file bears; a name that is known but has nothing that qualifies
// gives no row at all.
TEST_F(ArchFileByNameBody, FindsFileAndCopyOrAnswersWithFailureRow) {
    // In the job listings of 'job.one' the invalid 15, the aged 16 and 17, which lacks a valid
    // copy in deployment 2, fall out, which leaves 14 and 21 before the named 13. With copy number
    // 1 these two go as well, as they lie only on copy 3, whose number is 2.
    const ByNameCase cases[] = {
        {"lowest copy number by default", {"a.file"}, {{10, 77, 7}}},
        {"copy precedence picks the copy number", {"a.file", 0, 0, 0, 2}, {{10, 77, 3}}},
        {"name not in the catalogue: 49", {"missing"}, {{-1, 49, 0}}},
        {"two archive files bear the name: 149", {"dup"}, {{-1, 149, 0}}},
        {"the subclient narrows a duplicate", {"dup", 6}, {{12, 79, 7}}},
        {"so do the instance and the client", {"dup", 0, 500}, {{11, 78, 7}}},
        {"client", {"dup", 0, 0, 60}, {{12, 79, 7}}},
        {"known name of another subclient: no row", {"a.file", 6}, {}},
        {"known name of an invalid archive file: no row", {"job.three"}, {}},
        {"a copy number that the file lacks: no row", {"job.two", 0, 0, 0, 1}, {}},
        {"known name without a valid copy of its own: no row", {"orphan"}, {}},
        {"aged copies only when aged data is asked for", {"aged"}, {}},
        {"aged data asked for", {"aged", 0, 0, 0, 0, 1}, {{16, 80, 7}}},
        {"pattern lists every file", {"dup%", 0, 0, 0, 0, 0, 1}, {{11, 78, 7}, {12, 79, 7}}},
        {"pattern of a subclient", {"dup%", 6, 0, 0, 0, 0, 1}, {{12, 79, 7}}},
        {"pattern of an instance", {"dup%", 0, 500, 0, 0, 0, 1}, {{11, 78, 7}}},
        {"pattern of a client", {"dup%", 0, 0, 60, 0, 0, 1}, {{12, 79, 7}}},
        {"pattern passes over aged copies", {"aged%", 0, 0, 0, 0, 0, 1}, {}},
        {"pattern with aged data", {"aged%", 0, 0, 0, 0, 1, 1}, {{16, 80, 7}}},
        {"pattern with copy precedence", {"a.fil%", 0, 0, 0, 2, 0, 1}, {{10, 77, 3}}},
        {"pattern with a copy number that no file has", {"job.t%", 0, 0, 0, 1, 0, 1}, {}},
        {"pattern passes over invalid files", {"job.%", 0, 0, 0, 0, 0, 1}, {{13, 80, 7}, {14, 80, 3}}},
        {"pattern that matches nothing: 49", {"zzz%", 0, 0, 0, 0, 0, 1}, {{-1, 49, 0}}},
        {"pattern of known names, none qualified: no row", {"orph%", 0, 0, 0, 0, 0, 1}, {}},
        {"job listing: the job's other files, the named one last", {"job.one", 0, 0, 0, 0, 0, 0, 0x2000},
         {{14, 80, 3}, {21, 80, 3}, {13, 80, 7}}},
        {"job listing: each other file on its lowest copy", {"job.two", 0, 0, 0, 0, 0, 0, 0x2000},
         {{13, 80, 7}, {21, 80, 3}, {14, 80, 3}}},
        {"job listing of a subclient", {"job.one", 5, 0, 0, 0, 0, 0, 0x2000}, {{14, 80, 3}, {13, 80, 7}}},
        {"job listing of an instance", {"job.one", 0, 500, 0, 0, 0, 0, 0x2000}, {{14, 80, 3}, {13, 80, 7}}},
        {"job listing of a client", {"job.one", 0, 0, 50, 0, 0, 0, 0x2000}, {{14, 80, 3}, {13, 80, 7}}},
        {"job listing with aged data", {"job.one", 0, 0, 0, 0, 1, 0, 0x2000},
         {{14, 80, 3}, {16, 80, 7}, {21, 80, 3}, {13, 80, 7}}},
        {"job listing of copy number 1", {"job.one", 0, 0, 0, 1, 0, 0, 0x2000}, {{13, 80, 7}}},
        {"job listing of copy number 2", {"job.one", 0, 0, 0, 2, 0, 0, 0x2000},
         {{14, 80, 3}, {21, 80, 3}, {13, 80, 3}}},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the case's text tells which one
    // failed.
    for (const ByNameCase& c : cases) EXPECT_EQ(found(c.inputs), c.rows) << c.what;
}

// The same by name and by pattern.
TEST_F(ArchFileByNameBody, FoundRowDescribesFileCopyAndStream) {
    // SCOPED_TRACE adds the pattern value to each failure, as both rounds share the same checks.
    for (int pattern : {0, 1}) {
        SCOPED_TRACE(pattern);
        auto rows = run({pattern ? "a.fil%" : "a.file", 0, 0, 0, 0, 0, pattern});
        ASSERT_EQ(rows.size(), 1u);
        // Refers into rows, so it must not be used after rows is assigned again below.
        const ArchFileByName_t& r = rows[0];
        EXPECT_EQ(r.r_quadrelId, 2);
        EXPECT_EQ(r.r_appId, 5);
        EXPECT_EQ(r.r_appType, 33);
        EXPECT_EQ(r.r_creationTime, 1000);
        EXPECT_EQ(r.r_archGroupId, 1);
        // Stream 1 and media group 11 belong to copy 7; copy 3 would give stream 2 and group 12.
        EXPECT_EQ(r.r_streamNum, 1);
        EXPECT_EQ(r.r_mediaGroupId, 11);
        EXPECT_STREQ(r.r_archFileName, "a.file");
        EXPECT_EQ(r.r_offSet, 0);

        // Copy 3 has no stream 1 and copy 7 no stream 3: no media group, though copy 7 has a stream 1.
        for (const char* name : {"no.stream", "far.stream"}) {
            // The temporary string lives until the whole statement ends, so its c_str() is good
            // during run(). Kept in a pointer variable before the call, it would dangle.
            rows = run({pattern ? (std::string(name) + "%").c_str() : name, 0, 0, 0, 0, 0, pattern});
            ASSERT_EQ(rows.size(), 1u) << name;
            EXPECT_EQ(rows[0].r_mediaGroupId, 0) << name;
        }
        // A subclient that the catalogue does not know has no type.
        rows = run({pattern ? "no.ap%" : "no.app", 0, 0, 0, 0, 0, pattern});
        ASSERT_EQ(rows.size(), 1u);
        // 'no.app' names subclient 9, which has no row in APP_Application; the file is still
        // found, with type 0.
        EXPECT_EQ(rows[0].r_appType, 0);
    }
    // A job listing describes the other files as the named one: 'no.app' has no type and no media group.
    const auto listed = run({"job.one", 0, 0, 0, 0, 0, 0, 0x2000});
    ASSERT_EQ(listed.size(), 3u);
    // In listing order: file 14 has subclient 5 of type 33 and stream 2 of copy 3, hence group 12;
    // file 21 has the unknown subclient 9 and a stream 1 that copy 3 lacks, hence two zeros.
    const std::pair<int, int> kinds[] = {{33, 12}, {0, 0}};
    // Stops before the third row, which is the named file itself.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(std::make_pair(listed[i].r_appType, listed[i].r_mediaGroupId), kinds[i]) << i;
        EXPECT_EQ(listed[i].r_offSet, 0) << i;
    }
    // A pattern lists by archive file id, then deployment.
    std::vector<int> deployments;
    for (const auto& r : run({"%job%", 0, 0, 0, 0, 0, 1})) deployments.push_back(r.r_quadrelId);
    // The rows are 13 in deployment 2, 13 in deployment 3 and 14 in deployment 2, as 15 is
    // invalid. Sorting by deployment first would give 2, 2, 3.
    EXPECT_EQ(deployments, (std::vector<int>{2, 3, 2}));
}

TEST_F(ArchFileByNameBody, NameWithQuoteInTextMode) {
    // A static switch, so it has to be set before run() makes the procedure object.
    DBtable::b_newDBBase = false;
    // SetUp writes the name with a doubled quote, as SQL needs, so the stored name has a single
    // one and must be found by it.
    EXPECT_EQ(found({"it's"}), (std::vector<Found>{{18, 83, 7}}));
    // The whole string has to be taken as one name, which no file bears, hence 49. If its first
    // quote ended the literal, the OR would hold for every row and other files would match.
    EXPECT_EQ(found({"x' OR '1'='1"}), (std::vector<Found>{{-1, 49, 0}}));
}

}  // namespace
