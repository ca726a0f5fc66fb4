#pragma once
// Subclient 500 ("sc \"x\" <y>", agent type 22, backup set 7) of client 5 keeps
// its data and its logs on policy 10 and is moved to policy 20, whose copy 201
// writes to network storage relation 1. Names hold quotes and markup.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ApplicationId.h"
#include "platform/clients/PropertiesQuery.h"
#include "platform/log/LogCapture.h"
#include "platform/mm/MMResourceToJobDB.h"
#include "platform/msg/XMLHandler.h"
#include "tests/support/TestCatalog.h"

namespace reassociate {

constexpr const char* kOldName = "old \"p\" <10>";
constexpr const char* kNewName = "new 'q' & <20>";
constexpr const char* kClientName = "client \"A\" <B>";
constexpr const char* kSubclientName = "sc \"x\" <y>";

class ReassociateTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        sql("INSERT INTO archGroup (id, name) VALUES (10, 'old \"p\" <10>'), (20, 'new ''q'' & <20>'), (30, 'logs');"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'c101'), (201, 20, 1, 'c201');"
            "INSERT INTO APP_Client (id, name) VALUES (5, 'client \"A\" <B>');"
            "INSERT INTO APP_uAGType (type, name) VALUES (22, 'SAP HANA'), (1, 'File System');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (7, 'bs7');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID,"
            " logArchGrpID) VALUES (500, 5, 22, 1, 7, 'sc \"x\" <y>', 10, 10);"
            "INSERT INTO SMRelation (SMRelationId) VALUES (1), (2);"
            "INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId) VALUES (31, 1), (32, 2);"
            "INSERT INTO SMCopyToRelationMap (ArchGroupCopyId, SMRelationNodeId) VALUES (201, 31), (101, 32)");
        clearHooks();
    }
    void TearDown() override { clearHooks(); }

    // The subclient's data and log policies as "data/log".
    std::string policies() const {
        return catalog.text("SELECT dataArchGrpID || '/' || logArchGrpID FROM APP_Application WHERE id = 500");
    }

    static void clearHooks() {
        XMLHandler::reset();
        PropertiesQuery::clearTestHooks();
        ApplicationId::clearTestHooks();
        zk::mm::resetReleases();
    }

    zk::log::Capture capture;
    ArchiveManagerHX hx{nullptr};
};

}  // namespace reassociate
