// The catalogue's newest archive file of an instance (procedure
// archFileLastIndexOfInstance): which file and copy it answers, or why none.
#include <ostream>
#include <string>

#include "Db/Proc/archFileLastIndexOfInstance.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace {

struct Found {
    long long errorCode, archFileId, copyId;
    bool operator==(const Found&) const = default;
};
void PrintTo(const Found& f, std::ostream* out) {
    *out << "{code " << f.errorCode << ", file " << f.archFileId << ", copy " << f.copyId << "}";
}

// Instances of client 900's type 33, one subclient each (its id 600 plus the
// instance), each holding type-2 files at 50 unless said: 10 on copies 1 and
// 2; 11 at 5 on copy 1; 12 on copy 2 only; 13 on a copy of deployment 3 only;
// 14 an invalid file, a type-1 file, and files of the same instance number on
// client 901 and type 34, and of instance 15, each valid on copy 1.
class ArchFileLastIndexOfInstanceTest : public afilequeriestest::ByTimeTest {
protected:
    void SetUp() override {
        ByTimeTest::SetUp();
        const struct {
            int appId, clientId, appTypeId, instance;
        } subclients[] = {{610, 900, 33, 10}, {611, 900, 33, 11}, {612, 900, 33, 12}, {613, 900, 33, 13},
                          {614, 900, 33, 14}, {624, 901, 33, 14}, {625, 900, 34, 14}, {626, 900, 33, 15}};
        for (const auto& s : subclients)
            sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES (" +
                std::to_string(s.appId) + ", " + std::to_string(s.clientId) + ", " + std::to_string(s.appTypeId) +
                ", " + std::to_string(s.instance) + ", 1, 's')");
        const struct {
            int id, appId, fileType, cTime, isValid;
        } files[] = {{6101, 610, 2, 50, 1}, {6111, 611, 2, 5, 1},  {6121, 612, 2, 50, 1}, {6131, 613, 2, 50, 1},
                     {6141, 614, 2, 50, 0}, {6142, 614, 1, 50, 1}, {6241, 624, 2, 50, 1}, {6251, 625, 2, 50, 1},
                     {6261, 626, 2, 50, 1}};
        for (const auto& f : files)
            afile({.id = f.id, .appId = f.appId, .fileType = f.fileType, .cTime = f.cTime, .jobId = f.id,
                   .backupLevel = 1, .isValid = f.isValid});
        for (int id : {6101, 6111, 6141, 6142, 6241, 6251, 6261}) copy(id, 101);
        for (int id : {6101, 6121}) copy(id, 102);
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (6131, 3, 101, 1)");
    }

    Found newest(int clientId, int appTypeId, int instance, int time, int precedence) {
        ArchFileLastIndexOfInstance procedure(nullptr);
        procedure.setValues(clientId, appTypeId, instance, 2, time, precedence, 0);
        EXPECT_EQ(getOneRow(&procedure, false, -1, 0), 0);
        const ArchFileLastIndexOfInstance_t& r = *procedure.getDataPtr();
        return {r.r_errorCode, r.r_afileId, r.r_copyId};
    }
};

TEST_F(ArchFileLastIndexOfInstanceTest, AnswersTheNewestReadableFileOrWhyThereIsNone) {
    const struct {
        const char* what;
        int clientId, appTypeId, instance, time, precedence;
        Found found;
    } cases[] = {
        {"copy 2 of two", 900, 33, 10, 100, 2, {0, 6101, 102}},
        {"no time limit", 900, 33, 10, 0, 0, {0, 6101, 101}},
        {"a time before the file", 900, 33, 11, 1, 0, {43, 0, 0}},
        {"no copy 2", 900, 33, 11, 100, 2, {46, 0, 0}},
        {"no copy 2, no time limit", 900, 33, 11, 0, 2, {46, 0, 0}},
        {"copy 1 asked, copy 2 held", 900, 33, 12, 100, 1, {46, 0, 0}},
        {"copy 2 asked and held", 900, 33, 12, 100, 2, {0, 6121, 102}},
        {"a copy of another deployment's file only", 900, 33, 13, 100, 0, {46, 0, 0}},
        {"an invalid file only, beside files of other clients, types, instances and file types", 900, 33, 14, 100, 0,
         {43, 0, 0}},
        {"an instance without subclients", 900, 33, 16, 100, 0, {40, 0, 0}},
        {"instance 10 of another client", 901, 33, 10, 100, 0, {40, 0, 0}},
        {"instance 10 of another type", 900, 34, 10, 100, 0, {40, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newest(c.clientId, c.appTypeId, c.instance, c.time, c.precedence), c.found) << c.what;
}

}  // namespace
