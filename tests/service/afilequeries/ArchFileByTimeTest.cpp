// The catalogue's search by time itself (procedure archFileByTime): which
// archive files and copies each of its three selections lists, on either side
// of the time, and in which order.
#include <string>

#include "Db/Proc/archFileByTime.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace {

constexpr int kTime = 150;

// Subclient 500's type-1 files: 1 (before the time, copies 1 and 2), 2 (after
// it), and at 300 file 3 (copies 1 and 2), deployment 3's own file 3 and 15.
// At the time itself, each kept out by one condition only: 4 invalid, 5 with
// an invalid copy, 6 on an aged copy, 10 without a copy of its own deployment
// (a copy of deployment 3's file 10 exists); index files 7, 8 (replaced) and 9
// (block level); 13 of subclient 501 (same backup set), 14 of subclient 510
// (backup set 2).
class ArchFileByTimeTest : public afilequeriestest::ByTimeTest {
protected:
    void SetUp() override {
        ByTimeTest::SetUp();
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (510, 900, 33, 7, 2, 'other set')");
        afile({.id = 1, .appId = 500, .fileType = 1, .cTime = 100, .jobId = 41, .backupLevel = 1});
        afile({.id = 2, .appId = 500, .fileType = 1, .cTime = 200, .jobId = 42, .backupLevel = 2});
        afile({.id = 3, .appId = 500, .fileType = 1, .cTime = 300, .jobId = 43, .backupLevel = 1});
        afile({.id = 15, .appId = 500, .fileType = 1, .cTime = 300, .jobId = 43, .backupLevel = 1});
        afile({.id = 4, .appId = 500, .fileType = 1, .cTime = kTime, .jobId = 44, .backupLevel = 1, .isValid = 0});
        for (int id : {5, 6, 10})
            afile({.id = id, .appId = 500, .fileType = 1, .cTime = kTime, .jobId = 40 + id, .backupLevel = 1});
        afile({.id = 7, .appId = 500, .fileType = 2, .cTime = kTime, .jobId = 47, .backupLevel = 1});
        afile({.id = 8, .appId = 500, .fileType = 34, .cTime = kTime, .jobId = 48, .backupLevel = 1});
        afile({.id = 9, .appId = 500, .fileType = 6, .cTime = kTime, .jobId = 49, .backupLevel = 1});
        afile({.id = 13, .appId = 501, .fileType = 1, .cTime = kTime, .jobId = 53, .backupLevel = 1});
        afile({.id = 14, .appId = 510, .fileType = 1, .cTime = kTime, .jobId = 54, .backupLevel = 1});
        // Second copies first, so that the copies' order is the statement's.
        for (int id : {1, 3}) copy(id, 102);
        for (int id : {1, 2, 3, 15, 4, 5, 7, 8, 9, 13, 14}) copy(id, 101);
        copy(6, 101, 0x100);
        sql("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 5;"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel,"
            " isValid) VALUES (3, 'afile', 3, 10, 500, 1, 300, 43, 1, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (3, 3, 101, 1),"
            " (10, 3, 101, 1)");
    }

    // The rows as "file/copy number", "q3" after a file of deployment 3.
    std::string search(int backupSetId, int appId, int dataType, int forward, int selectionFlag, int precedence,
                       int includeAged, int withIndexes) {
        ArchFileByTime procedure(nullptr);
        procedure.setValues(backupSetId, appId, dataType, kTime, forward, selectionFlag, precedence, includeAged,
                            withIndexes, withIndexes);
        std::string rows;
        int state = 0, rc;
        while ((rc = getNextRow(procedure, &state, -1, 0)) == zk::db::DB_OK) {
            const ArchFileByTime_t& r = *procedure.getDataPtr();
            // Each row carries its own file's and copy's values.
            EXPECT_EQ(std::to_string(r.r_agroupId) + " " + std::to_string(r.r_fileType) + " " +
                          std::to_string(r.r_createTime) + " " + std::to_string(r.r_jobId) + " " +
                          std::to_string(r.r_backupLevel) + " " + std::to_string(r.r_physicalSize) + " " +
                          std::to_string(r.r_logicalSize),
                      catalog.text("SELECT AF.archGroupId || ' ' || AF.fileType || ' ' || AF.cTime || ' ' || AF.jobId"
                                   " || ' ' || AF.backupLevel || ' ' || COALESCE(C.physicalSize, 0) || ' ' ||"
                                   " COALESCE(C.logicalSize, 0) FROM archFile AF JOIN archFileCopy C ON"
                                   " C.archFileId = AF.id AND C.quadrelId = AF.quadrelId WHERE AF.id = " +
                                   std::to_string(r.r_afileId) + " AND AF.quadrelId = " +
                                   std::to_string(r.r_quadrelId) + " AND C.archCopyId = " +
                                   std::to_string(r.r_copyId)))
                << r.r_afileId << "/" << r.r_copyId;
            rows += (rows.empty() ? "" : " ") + std::to_string(r.r_afileId) + (r.r_quadrelId == 3 ? "q3" : "") + "/" +
                    std::to_string(r.r_copyId - 100);
        }
        EXPECT_EQ(rc, zk::db::DB_NO_DATA);
        return rows;
    }
};

TEST_F(ArchFileByTimeTest, ListsTheReadableCopiesOfTheSelectedFilesOnEitherSideOfTheTime) {
    struct Case {
        const char* what;
        int backupSetId, appId, dataType, selectionFlag, precedence, includeAged, withIndexes;
        const char* backward;
        const char* forward;
    };
    const Case cases[] = {
        {"a subclient", 0, 500, 1, 1, 0, 0, 0, "1/1 1/2", "2/1 3/1 3/2 3q3/1 15/1"},
        {"a subclient, invalid files and aged copies, copy 1", 0, 500, 1, 0, 1, 1, 0, "6/1 4/1 1/1",
         "4/1 6/1 2/1 3/1 3q3/1 15/1"},
        {"a subclient, copy 2", 0, 500, 1, 1, 2, 0, 0, "1/2", "3/2"},
        {"a subclient's index files", 0, 500, 2, 1, 0, 0, 1, "9/1 8/1 7/1", "7/1 8/1 9/1"},
        {"a subclient, any type", 0, 500, 0, 1, 0, 0, 0, "9/1 8/1 7/1 1/1 1/2",
         "7/1 8/1 9/1 2/1 3/1 3/2 3q3/1 15/1"},
        {"a backup set", 1, 0, 1, 1, 0, 0, 0, "13/1 1/1 1/2", "13/1 2/1 3/1 3/2 3q3/1 15/1"},
        {"a backup set, invalid files and aged copies, copy 1", 1, 0, 1, 0, 1, 1, 0, "13/1 6/1 4/1 1/1",
         "4/1 6/1 13/1 2/1 3/1 3q3/1 15/1"},
        {"a backup set, copy 2", 1, 0, 1, 1, 2, 0, 0, "1/2", "3/2"},
        {"a backup set's index files", 1, 0, 2, 1, 0, 0, 1, "9/1 8/1 7/1", "7/1 8/1 9/1"},
        {"a backup set, any type", 1, 0, 0, 1, 0, 0, 0, "13/1 9/1 8/1 7/1 1/1 1/2",
         "7/1 8/1 9/1 13/1 2/1 3/1 3/2 3q3/1 15/1"},
        {"every subclient", 0, 0, 1, 1, 0, 0, 0, "14/1 13/1 1/1 1/2", "13/1 14/1 2/1 3/1 3/2 3q3/1 15/1"},
        {"every subclient, invalid files and aged copies, copy 1", 0, 0, 1, 0, 1, 1, 0, "14/1 13/1 6/1 4/1 1/1",
         "4/1 6/1 13/1 14/1 2/1 3/1 3q3/1 15/1"},
        {"every subclient, copy 2", 0, 0, 1, 1, 2, 0, 0, "1/2", "3/2"},
        {"every subclient's index files", 0, 0, 2, 1, 0, 0, 1, "9/1 8/1 7/1", "7/1 8/1 9/1"},
        {"every subclient takes a type", 0, 0, 0, 1, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        for (int forward : {0, 1})
            EXPECT_EQ(search(c.backupSetId, c.appId, c.dataType, forward, c.selectionFlag, c.precedence,
                             c.includeAged, c.withIndexes),
                      forward ? c.forward : c.backward)
                << c.what << (forward ? ", forward" : ", backward");
    }
}

}  // namespace
