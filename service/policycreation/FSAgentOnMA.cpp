// Makes sure a media agent has a file-system agent: an existing one is reused
// as it is; a missing one is registered, given its default backup set and
// subclient, and left deconfigured. Nothing is committed or rolled back here.
#include "Db/Proc/AppGetFSAppTypeByClientId.h"
#include "catalog/values/FSAppTypeAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/AppIdInfo.h"
#include "platform/clients/App_InstallHelper.h"
#include "platform/clients/ApplicationId.h"
#include "platform/clients/ZKApplicationType.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"

namespace {

constexpr const char* kTag = "createFSAgentOnMA";
using archmgr::catalog::values::kNotSupported;
constexpr unsigned long kAgentInstance = 1;

// The file-system type of the client into appTypeId: true, or false after
// the failure's line with appTypeId as it was.
bool readFileSystemType(EvDebug& log, unsigned long clientId, int& appTypeId) {
    AppGetFSAppTypeByClientId proc(nullptr);
    proc.setValues(static_cast<int>(clientId), 0, 0, appTypeId);
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        appTypeId = proc.getDataPtr()->o_appType;
        return true;
    }
    // The branches differ only in their log line; the caller gets false for both.
    if (rc == kNotSupported)
        log.Error(kTag, "FS agent is not supported for this MA [%lu].", clientId);
    else
        log.Error(kTag, "FS Agent creation failed with DB Error for this MA [%lu].", clientId);
    return false;
}

// Gathers the whole description of the agent, with its backup set and subclient given by name, and
// hands it over in one call whose code alone decides the result.
bool createAgentApplication(unsigned long clientId, int appTypeId, DBtran* tran) {
    AppIdInfo info;
    info.quadrelId = kLocalDeployment;
    info.clientId = clientId;
    info.appTypeId = static_cast<unsigned long>(appTypeId);
    info.instanceId = kAgentInstance;
    info.backupSetName = "defaultBackupSet";
    info.subclientName = "default";
    ApplicationId app;
    app.setAppIdInfo(info);
    return app.createApplicationId(tran) == 0;
}

}  // namespace

// appTypeId goes in as well as out: its incoming value is passed to the procedure, and after a
// successful read it holds the client's type even when a later step fails. True means that the
// agent was already there, or that it was both created and deconfigured.
bool ArchiveManagerHX::createFSAgentOnMA(unsigned long clientId, int& appTypeId, DBtran* tran) {
    EvDebug& out = log();
    // The type can be judged only once it has been read, so the order of the two tests matters. A
    // failed read logs its own line and then this one, which shows the appTypeId the caller passed
    // in.
    if (!readFileSystemType(out, clientId, appTypeId) || !isFileSystemAppType(static_cast<unsigned long>(appTypeId))) {
        out.Error(kTag, "FS agent [%d] is not supported for this MA [%lu].", appTypeId, clientId);
        return false;
    }
    ZKApplicationType agent(clientId, static_cast<unsigned long>(appTypeId));
    // Only DB_NO_DATA leads to a creation; any other answer returns true without writing anything.
    if (agent.lookup(nullptr) != zk::db::DB_NO_DATA) {
        out.DebugLvl(kTag, kDebugDetail, "Already existed FS agent [%d] on MA [%lu]", appTypeId, clientId);
        return true;
    }
    out.DebugLvl(kTag, kDebugNotable, "FS Agent doesn't exist. Creating agent for appType [%d] on MA [%lu]", appTypeId,
                 clientId);
    bool created = false;
    // The name row goes in first. If that fails, created stays false and the application is not
    // attempted.
    if (insertAppTypeIntoAPPUAGNameTable(clientId, static_cast<unsigned long>(appTypeId), tran) != 0)
        out.Error(kTag, "Unable to create row for FS appType [%d] in App_UAGName table for this MA [%lu].", appTypeId,
                  clientId);
    else
        created = createAgentApplication(clientId, appTypeId, tran);
    if (!created) {
        out.Error(kTag, "Unable to create FS agent [%d] on MA [%lu].", appTypeId, clientId);
        return false;
    }
    out.DebugLvl(kTag, kDebugNotable, "Successfully created to FS agent [%d] on MA [%lu] ", appTypeId, clientId);
    // The agent has been created by now, so a failure here returns false with that work still done
    // under tran; what becomes of it is up to the caller.
    if (const int rc = App_InstallHelper::DeconfigApp(clientId, static_cast<unsigned long>(appTypeId), tran)) {
        out.Error(kTag, "Unable to deconfigure the created FS agent on MA [%lu]  due to ErrorCode: [%d].", clientId,
                  rc);
        return false;
    }
    out.DebugLvl(kTag, kDebugNotable, "Successfully deconfigured the created FS agent on MA [%lu] ", clientId);
    return true;
}
