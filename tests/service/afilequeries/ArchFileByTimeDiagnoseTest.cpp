// The catalogue's diagnosis of a search by time that found nothing
// (procedure archFileByTimeDiagnose): which step first finds nothing, for a
// subclient and for its backup set alike.
#include <ostream>
#include <string>

#include "Db/Proc/archFileByTimeDiagnose.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace {

constexpr int kTime = 100;

struct Found {
    long long reason, archFileId;
    bool operator==(const Found&) const = default;
};
void PrintTo(const Found& f, std::ostream* out) { *out << "{reason " << f.reason << ", file " << f.archFileId << "}"; }

class ArchFileByTimeDiagnoseTest : public afilequeriestest::ByTimeTest {
protected:
    // A subclient of client 900 alone in a backup set of its own id.
    void subclient(int id, int backupSet) {
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES (" +
            std::to_string(id) + ", 900, 33, 7, " + std::to_string(backupSet) + ", 's')");
    }
    void file(int id, int appId, int fileType, int cTime, int isValid = 1) {
        afile({.id = id, .appId = appId, .fileType = fileType, .cTime = cTime, .jobId = id, .backupLevel = 1,
               .isValid = isValid});
    }
    void copyOf(int afileId, int copyId, int isValid = 1, int flags = 0, int quadrelId = 2) {
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid) VALUES (" +
            std::to_string(afileId) + ", " + std::to_string(quadrelId) + ", " + std::to_string(copyId) + ", " +
            std::to_string(flags) + ", " + std::to_string(isValid) + ")");
    }

    Found diagnose(int backupSetId, int appId, int dataType, int precedence, int includeAged, int withReplaced) {
        ArchFileByTimeDiagnose procedure(nullptr);
        procedure.setValues(backupSetId, appId, dataType, kTime, 0, 1, precedence, includeAged, withReplaced);
        EXPECT_EQ(getOneRow(&procedure, false, -1, 0), 0);
        const ArchFileByTimeDiagnose_t& r = *procedure.getDataPtr();
        // The file named is described by its own catalogue row.
        if (r.o_archFileId != 0)
            EXPECT_EQ(std::to_string(r.o_quadrelId) + " " + std::to_string(r.o_archGroupId) + " " +
                          std::to_string(r.o_createTime) + " " + std::to_string(r.o_jobId) + " " +
                          std::to_string(r.o_backupLevel) + " " + std::to_string(r.o_appId),
                      catalog.text("SELECT quadrelId || ' ' || archGroupId || ' ' || cTime || ' ' || jobId || ' ' ||"
                                   " backupLevel || ' ' || appId FROM archFile WHERE id = " +
                                   std::to_string(r.o_archFileId)))
                << "file " << r.o_archFileId;
        return {r.o_returnCode, r.o_archFileId};
    }
};

// Each subclient's files fail one step only; subclient 600 of backup set 99
// holds a type-1 file that passes every step, for a step that reads beyond
// its subclient. The newest valid file of the type before the time is named.
TEST_F(ArchFileByTimeDiagnoseTest, TheFirstStepThatFindsNothingGivesTheReason) {
    subclient(600, 99);
    file(6001, 600, 1, 10);
    copyOf(6001, 101);
    for (int id = 601; id <= 617; ++id) subclient(id, id);
    file(6011, 601, 34, 50);
    file(6021, 602, 2, 50);
    file(6031, 603, 7, 50);
    file(6041, 604, 7, 50);
    file(6051, 605, 1, kTime);
    file(6061, 606, 1, kTime + 1);
    file(6062, 606, 7, 50);
    file(6071, 607, 1, 50, 0);
    file(6072, 607, 7, 50);
    file(6101, 610, 1, 50);
    file(6121, 612, 1, 50);
    file(6131, 613, 1, 50);
    for (int id : {6011, 6021, 6031, 6041, 6051, 6061, 6071, 6121}) copyOf(id, 101);
    file(6161, 616, 34, kTime);
    file(6171, 617, 2, 50);
    for (int id : {6101, 6161, 6171}) copyOf(id, 101, 1, 0x100);
    copyOf(6131, 102);
    // 609 and 614: a valid file whose copy 1 is invalid and held by
    // deployment 3 only, beside files that one condition keeps out: an
    // invalid one, a newer one and one of another type, each on a valid copy 1.
    for (int app : {609, 614}) {
        const int f = app * 10 + 1;
        file(f, app, 1, 50);
        file(f + 1, app, 1, 60, 0);
        file(f + 2, app, 1, kTime + 10);
        file(f + 3, app, 7, 40);
        copyOf(f, 101, 0);
        copyOf(f, 101, 1, 0, 3);
        for (int other : {f + 1, f + 2, f + 3}) copyOf(other, 101);
    }
    copyOf(6141, 102);  // 614's file can be read from copy 2 only

    struct Case {
        const char* what;
        int subclient, dataType, precedence, includeAged, withReplaced;
        Found found;
    };
    const Case cases[] = {
        {"a replaced index file with replaced ones", 601, 2, 0, 0, 1, {0, 6011}},
        {"an index file with replaced ones", 602, 2, 0, 0, 1, {0, 6021}},
        {"any type", 603, 0, 0, 0, 0, {0, 6031}},
        {"another type only", 604, 1, 0, 0, 0, {42, 0}},
        {"a file created at the time", 605, 1, 0, 0, 0, {0, 6051}},
        {"copy 1 asked and readable", 605, 1, 1, 0, 0, {0, 6051}},
        {"a file created after the time only, and one of another type before", 606, 1, 0, 0, 0, {43, 0}},
        {"an invalid file only, and a valid one of another type", 607, 1, 0, 0, 0, {44, 0}},
        {"no valid copy of a valid file", 609, 1, 0, 0, 0, {45, 6091}},
        {"an aged copy only", 610, 1, 0, 0, 0, {47, 6101}},
        {"an aged copy with aged data", 610, 1, 0, 1, 0, {0, 6101}},
        {"an aged copy 1 of a replaced index file created at the time", 616, 2, 1, 0, 1, {47, 6161}},
        {"an aged copy of an index file, any type", 617, 0, 0, 0, 0, {47, 6171}},
        {"an aged copy of an index file with replaced ones", 617, 2, 0, 0, 1, {47, 6171}},
        {"no copy 2", 612, 1, 2, 0, 0, {46, 6121}},
        {"copy 2 only, copy 1 asked", 613, 1, 1, 0, 0, {46, 6131}},
        {"copy 1 invalid or of another deployment", 614, 1, 1, 0, 0, {46, 6141}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(diagnose(0, c.subclient, c.dataType, c.precedence, c.includeAged, c.withReplaced), c.found)
            << c.what;
        EXPECT_EQ(diagnose(c.subclient, 0, c.dataType, c.precedence, c.includeAged, c.withReplaced), c.found)
            << c.what << ", by backup set";
    }
}

}  // namespace
