#pragma once
// A small catalogue for the archive-file queries by time: policy 10
// "SP-Main" with copies 101 (copy 1, "Primary", the default), 102 (copy 2,
// "Secondary") and 103 (copy 3, transitive); client 900 "client1" with
// subclients 500 "default", 501 "second" and 502 "third" of type 33
// "File System", instance 7 "inst1" and backup set 1 "defaultBS". Each test
// adds its archive files, their copies and their jobs.
#include <string>

#include "platform/db/DBProcRegistry.h"
#include "tests/service/common/CommonTestKit.h"

namespace afilequeriestest {

class ByTimeTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP-Main', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, type) VALUES (101, 10, 1, 'Primary', 1),"
            " (102, 10, 2, 'Secondary', 1), (103, 10, 3, 'Transit', 5);"
            "INSERT INTO APP_Client (id, name) VALUES (900, 'client1');"
            "INSERT INTO APP_uAGType (type, name) VALUES (33, 'File System');"
            "INSERT INTO APP_InstanceName (id, name) VALUES (7, 'inst1');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBS');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (500, 900, 33, 7, 1, 'default'), (501, 900, 33, 7, 1, 'second'), (502, 900, 33, 7, 1, 'third');");
    }

    struct Afile {
        int id, appId, fileType, cTime, jobId, backupLevel;
        int isValid = 1;
        const char* name = "afile";
    };
    void afile(const Afile& f) {
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, backupLevel, "
            "isValid) VALUES (" +
            std::to_string(f.id) + ", '" + f.name + "', 2, 10, " + std::to_string(f.appId) + ", " +
            std::to_string(f.fileType) + ", " + std::to_string(f.cTime) + ", " + std::to_string(f.jobId) + ", " +
            std::to_string(f.backupLevel) + ", " + std::to_string(f.isValid) + ")");
    }
    void copy(int afileId, int copyId, int flags = 0, long long physicalSize = 10) {
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, physicalSize, logicalSize) "
            "VALUES (" +
            std::to_string(afileId) + ", 2, " + std::to_string(copyId) + ", " + std::to_string(flags) + ", 1, " +
            std::to_string(physicalSize) + ", " + std::to_string(physicalSize + 1) + ")");
    }
};

// Stands a test body in for a procedure for one scope.
class BodyStandIn {
public:
    BodyStandIn(const char* object, zk::db::ProcBody body)
        : m_object(object), m_original(zk::db::replaceProcedure(object, body)) {}
    ~BodyStandIn() { zk::db::replaceProcedure(m_object, m_original); }
    BodyStandIn(const BodyStandIn&) = delete;
    BodyStandIn& operator=(const BodyStandIn&) = delete;

private:
    const char* m_object;
    zk::db::ProcBody m_original;
};

}  // namespace afilequeriestest
