#pragma once
// One segmentation call over a work table, with rows around it that only the
// call's filters keep apart: the work tables of verification, synthetic full
// and dedup-database recovery are cut into segments alike, each by its own
// procedure. The call is for a job and a copy with 1 GB segments; the rows of
// another job (job + 1) and of another copy (copy + 1) stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBtable.h"
#include "tests/support/TestCatalog.h"

namespace chunkhandlertest {

constexpr long long kSegmentBytes = 1024LL * 1024 * 1024;

// A work row: its chunk, volume, size and segment before and after the call.
struct SegmentedRow {
    const char* what;
    bool otherJob;
    bool otherCopy;
    long long chunkId;
    int chunkQuadrelId;
    int volumeId;
    long long size;
    int segment;
    int segmentAfter;
};

// The rows every work table takes. The job's new chunks fill a segment each,
// in volume order: 6002 (volume 601), 6001, then 6002 of deployment 3.
inline const std::vector<SegmentedRow> kSegmentedRows = {
    {"the job's last segment, on a later volume", false, false, 6000, 2, 700, kSegmentBytes, 2, 2},
    {"first by volume, not by chunk id", false, false, 6002, 2, 601, kSegmentBytes, 0, 3},
    {"the next volume", false, false, 6001, 2, 602, kSegmentBytes, 0, 4},
    {"the same chunk id of deployment 3", false, false, 6002, 3, 603, kSegmentBytes, 0, 5},
    {"another job's row of chunk 6002", true, false, 6002, 2, 601, kSegmentBytes, 0, 0},
    {"another job's chunk on a volume read first", true, false, 6004, 2, 500, kSegmentBytes, 0, 0},
    {"another job's later segment", true, false, 6009, 2, 700, kSegmentBytes, 9, 9},
    {"another copy's chunk on a volume read first", false, true, 6003, 2, 500, kSegmentBytes, 0, 0},
    {"another copy's later segment", false, true, 6008, 2, 700, kSegmentBytes, 8, 8},
};

// Rows of a table that holds a row per archive file of a chunk: a chunk read
// again keeps the segment its earlier row has, and a chunk is as big as its
// rows together. The two files of chunk 6005 fill segment 6, so 6006 opens 7.
// On one volume the chunks go by id, then deployment: 6010 of deployment 1,
// then of deployment 2, fill segment 7, so 6011 opens 8.
inline const std::vector<SegmentedRow> kSegmentedFileRows = {
    {"chunk 6001's row of an earlier population", false, false, 6001, 2, 602, 100, 1, 1},
    {"chunk 6005's first file", false, false, 6005, 2, 604, kSegmentBytes / 2, 0, 6},
    {"chunk 6005's second file", false, false, 6005, 2, 604, kSegmentBytes / 2, 0, 6},
    {"a chunk after a full segment", false, false, 6006, 2, 800, 100, 0, 7},
    {"a later chunk id of the last volume", false, false, 6011, 2, 900, 100, 0, 8},
    {"chunk 6010 of deployment 2", false, false, 6010, 2, 900, kSegmentBytes, 0, 7},
    {"chunk 6010 of deployment 1", false, false, 6010, 1, 900, 100, 0, 7},
};

// A work table: its name, the column of the copy it is segmented by, and
// whether its rows name their archive file (then each row gets its own).
struct SegmentedTable {
    std::string name;
    std::string copyColumn;
    bool rowPerFile;
};

inline void insertSegmentedRows(const zk::test::TestCatalog& catalog, const SegmentedTable& table, int job, int copy,
                                const std::vector<SegmentedRow>& rows) {
    int file = 9000;
    for (const SegmentedRow& r : rows) {
        const std::string fileColumns = table.rowPerFile ? ", ArchFileId, QuadrelId" : "";
        const std::string fileValues = table.rowPerFile ? ", " + std::to_string(++file) + ", 2" : "";
        const std::string sql = "INSERT INTO " + table.name + " (AdminJobId, " + table.copyColumn +
                                ", ArchChunkId, ChunkQuadrelId, VolumeId, PhysicalSize, segmentId" + fileColumns +
                                ") VALUES (" + std::to_string(job + (r.otherJob ? 1 : 0)) + ", " +
                                std::to_string(copy + (r.otherCopy ? 1 : 0)) + ", " + std::to_string(r.chunkId) +
                                ", " + std::to_string(r.chunkQuadrelId) + ", " + std::to_string(r.volumeId) + ", " +
                                std::to_string(r.size) + ", " + std::to_string(r.segment) + fileValues + ")";
        ASSERT_EQ(catalog.exec(sql), 0) << sql;
    }
}

// Each row's segment after the call, in the order the rows went in.
inline void expectSegments(const zk::test::TestCatalog& catalog, const SegmentedTable& table,
                           const std::vector<SegmentedRow>& rows) {
    const std::string sql = "SELECT segmentId FROM " + table.name + " ORDER BY rowid LIMIT 1 OFFSET ";
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(catalog.scalar(sql + std::to_string(i)), rows[i].segmentAfter) << rows[i].what;
}

// Runs the table's segment procedure (Proc) for the job and copy over the
// rows and checks the last segment it answers and every row's segment.
template <class Proc>
void expectSegmentation(const zk::test::TestCatalog& catalog, const SegmentedTable& table, int job, int copy,
                        const std::vector<SegmentedRow>& rows, int lastSegment) {
    insertSegmentedRows(catalog, table, job, copy, rows);
    Proc proc(nullptr);
    proc.setValues(job, copy, 1);
    ASSERT_EQ(getOneRow(proc, false, -1, 0), 0);
    EXPECT_EQ(proc.getDataPtr()->o_error, 0);
    EXPECT_EQ(proc.getDataPtr()->o_lastSegmentId, lastSegment);
    expectSegments(catalog, table, rows);
}

}  // namespace chunkhandlertest
