#pragma once
// A storage policy 1 whose default copy 10 writes media 500 and 501 (volumes
// 900 and 901, media group 7, stream 1) and medium 502 (volume 902, group 8,
// stream 2); copy 20 is fed from the default copy and copy 30 from copy 20.
// Job 100 has archive file 1000 (data type 1) with chunks of 10 bytes on
// medium 500 and 20 bytes on medium 501, complete on copy 10 and waiting for
// copy 20.
#include <string>

#include "tests/support/TestCatalog.h"

namespace jobviews_test {

inline const std::string kMediaSeed =
    "INSERT INTO archGroup (id, name, defaultCopy) VALUES (1, 'sp1', 10);"
    "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
    " (10, 1, 1, 'primary', 1, 0), (20, 1, 2, 'second', 1, 0), (30, 1, 3, 'third', 1, 20);"
    "INSERT INTO MMMedia (MediaId, BarCode) VALUES (500, 'B500'), (501, 'B501'), (502, 'B502');"
    "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (900, 500, 7), (901, 501, 7), (902, 502, 8);"
    "INSERT INTO MMMediaGroup (MediaGroupId) VALUES (7), (8);"
    "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (1, 10, 1, 7), (1, 10, 2, 8);"
    "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
    " (1000, 2, 1, 1, 100, 1, 'af1000');"
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum) VALUES (1000, 2, 10, 1, 1);"
    "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5000, 2, 900), (5001, 2, 901);"
    "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize)"
    " VALUES (5000, 1000, 2, 10, 2, 10), (5001, 1000, 2, 10, 2, 20);"
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status) VALUES"
    " (100, 1, 10, 1, 2, 100), (100, 1, 20, 1, 2, 101);";

// Empties the tables of the seed and puts the seed back.
inline void reseed(const zk::test::TestCatalog& catalog) {
    catalog.exec("DELETE FROM archGroup; DELETE FROM archGroupCopy; DELETE FROM MMMedia; DELETE FROM MMVolume;"
                 "DELETE FROM MMMediaGroup; DELETE FROM archStream; DELETE FROM archFile; DELETE FROM archFileCopy;"
                 "DELETE FROM archChunk; DELETE FROM archChunkMapping; DELETE FROM JMJobDataStats;");
    catalog.exec(kMediaSeed);
}

}  // namespace jobviews_test
