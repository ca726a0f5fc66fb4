/*
 * Gives the association tests their common ground: builders for association rows, a guard that
 * swaps a procedure's body, and a fixture that seeds the catalogue before each test. A test stores
 * rows, runs an AMCopyToApplications operation, then counts rows in the table and searches the
 * captured log. Storing and counting go straight to the table with SQL, past the class under test,
 * so its results are checked by a separate route.
 */
#pragma once
// A policy with its primary copy 1 ("Primary") and two secondary copies: copy 2
// ("Second", copied from the primary) and copy 3 ("Third", copied from copy 2),
// and the names of client 3 and 4, application type 5, instance 7, backup set
// 9, subclient 11 and client group 20.
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "Db/Tbl/archCopyToApp.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace copytoapp::test {

inline ArchCopyToApp_t association(int clientId, int appTypeId = 0, int instanceId = 0, int backupSetId = 0,
                                   int subClientId = 0, int clientGroupId = 0, int exclude = 0, int assocType = 0) {
    ArchCopyToApp_t a;
    a.clientId = clientId;
    a.appTypeId = appTypeId;
    a.instanceId = instanceId;
    a.backupSetId = backupSetId;
    a.subClientId = subClientId;
    a.clientGroupId = clientGroupId;
    a.exclude = exclude;
    a.assocType = assocType;
    return a;
}

inline ArchCopyToApp_t clientGroup(int clientGroupId) { return association(0, 0, 0, 0, 0, clientGroupId); }

// count distinct clients from firstClient on.
inline std::list<ArchCopyToApp_t> clients(int count, int firstClient = 100) {
    std::list<ArchCopyToApp_t> list;
    for (int i = 0; i < count; ++i) list.push_back(association(firstClient + i));
    return list;
}

// A body standing in for a procedure's while the object lives.
class StandIn {
public:
    StandIn(const char* object, zk::db::ProcBody body)
        : m_object(object), m_own(zk::db::replaceProcedure(object, body)) {}
    ~StandIn() { zk::db::replaceProcedure(m_object, m_own); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    // The catalogue's body.
    zk::db::ProcBody own() const { return m_own; }

private:
    const char* m_object;
    zk::db::ProcBody m_own;
};

class CopyToAppTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // A sourceCopyId of 0 makes the policy's defaultCopy the source, so copy 2 copies from
        // copy 1; copy 3 names copy 2 outright.
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy, name) VALUES (1, 1, 'Policy');"
                               "INSERT INTO archGroupCopy (id, archGroupId, copy, name, sourceCopyId) VALUES"
                               " (1, 1, 1, 'Primary', 0), (2, 1, 2, 'Second', 0), (3, 1, 3, 'Third', 2);"
                               "INSERT INTO APP_Client (id, name) VALUES (3, 'client3'), (4, 'client4');"
                               "INSERT INTO APP_uAGType (type, name) VALUES (5, 'FileSystem');"
                               "INSERT INTO APP_InstanceName (id, name) VALUES (7, 'inst7');"
                               "INSERT INTO APP_BackupSetName (id, name) VALUES (9, 'bs9');"
                               "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet,"
                               " subclientName) VALUES (11, 3, 5, 7, 9, 'sc11');"
                               "INSERT INTO APP_ClientGroup (id, name) VALUES (20, 'group20');"),
                  0);
    }

    void store(int copyId, const ArchCopyToApp_t& a) {
        // The values have no column names, so they must follow the table's column order, which is
        // copyId and then the parameters of association().
        ASSERT_EQ(catalog.exec("INSERT INTO archCopyToApp VALUES (" + std::to_string(copyId) + ", " +
                               std::to_string(a.clientId) + ", " + std::to_string(a.appTypeId) + ", " +
                               std::to_string(a.instanceId) + ", " + std::to_string(a.backupSetId) + ", " +
                               std::to_string(a.subClientId) + ", " + std::to_string(a.clientGroupId) + ", " +
                               std::to_string(a.exclude) + ", " + std::to_string(a.assocType) + ")"),
                  0);
    }

    // The default filter "1" is true for any row. The filter is joined with AND, so one containing
    // OR needs its own parentheses. Rows of a transaction that is still open are not counted.
    long long stored(int copyId, const std::string& filter = "1") const {
        return catalog.scalar("SELECT COUNT(*) FROM archCopyToApp WHERE copyId = " + std::to_string(copyId) + " AND " +
                              filter);
    }

    long long linesWith(const std::string& fragment) const {
        long long n = 0;
        for (const zk::log::Line& line : capture.lines()) n += line.text.find(fragment) != std::string::npos;
        return n;
    }

    zk::log::Capture capture;
};

}  // namespace copytoapp::test
