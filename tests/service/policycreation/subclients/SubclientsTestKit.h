#pragma once
// A media agent (client 5, a Windows system of the shadow-copy group at
// release 15) with its file-system agent (type 33) in its default backup set,
// and two storage policies: 3, and 4 whose subclients are not assigned to it.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace subclientstest {

class SubclientsTest : public zk::test::CatalogTest {
protected:
    static constexpr int kMediaAgent = 5;

    void SetUp() override {
        sql("INSERT INTO simOperatingSystem (id, osFamily) VALUES (2, 1), (20, 2), (1, 1), (300, 0)");
        sql("INSERT INTO APP_Client (id, name, simOperatingSystemId, releaseId) VALUES (5, 'ma5', 2, 15)");
        sql("INSERT INTO App_UAGName (clientId, appTypeId) VALUES (5, 33)");
        sql("INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBackupSet')");
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName)"
            " VALUES (10, 5, 33, 1, 1, 'default')");
        sql("INSERT INTO archGroup (id, name, flags) VALUES (3, 'SP3', 0), (4, 'SP4', 256)");
    }

    long long count(const std::string& tableAndWhere) {
        return catalog.scalar("SELECT COUNT(*) FROM " + tableAndWhere);
    }
    // Makes every write of a kind (INSERT, UPDATE) into table fail, or only
    // those whose new row meets the condition.
    void refuse(const std::string& write, const std::string& table, const std::string& when = "1") {
        sql("CREATE TRIGGER refuse_" + std::to_string(++m_triggers) + " BEFORE " + write + " ON " + table + " WHEN " +
            when + " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    }
    // The current value of a subclient property; "-" when it has none.
    std::string property(long long appId, const std::string& name) {
        const std::string where = "FROM APP_SubClientProp WHERE componentNameId = " + std::to_string(appId) +
                                  " AND attrName = '" + name + "' AND modified = 0";
        return count(where.substr(5)) ? catalog.text("SELECT attrVal " + where) : "-";
    }
    std::string content(long long appId) {
        return catalog.text("SELECT group_concat(path, '|') FROM APP_SubclientContent WHERE appId = " +
                            std::to_string(appId));
    }
    long long subclientNamed(const std::string& name) {
        return catalog.scalar("SELECT id FROM APP_Application WHERE subclientName = '" + name + "'");
    }
    // The client's operating system and release.
    void mediaAgentIs(int osId, int release) {
        sql("UPDATE APP_Client SET simOperatingSystemId = " + std::to_string(osId) +
            ", releaseId = " + std::to_string(release) + " WHERE id = 5");
    }

    ArchiveManagerHX hx{nullptr};
    zk::log::Capture log;

private:
    int m_triggers = 0;
};

}  // namespace subclientstest
