// The pipe configuration of an application: where its data is compressed, how
// many network agents a DataPipe uses and the network write speed.
#include <memory>
#include <new>

#include "Db/Tbl/archPipeConfig.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/ApplicationId.h"
#include "platform/clients/ZKSimOperatingSystem.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::idValue;
using amhx::readOutsideTran;

namespace {
constexpr const char* kTagAgents = "ArchiveManagerHX::GetNumDefaultNetworkAgents";
constexpr const char* kTagUnixFS = "ArchiveManagerHX::CheckIfUnixFSPipeline";
constexpr int kDefaultCompressWhere = 2;
constexpr int kDefaultWriteSpeed = -1;
constexpr int kDuplicateConfigEvent = 0x0D000025;
constexpr unsigned long kFileSystemAppType = 3;
constexpr int kOneAgent = 1;
constexpr int kTwoAgents = 2;

// Application types of the Unix file-system pipelines, which use one network agent.
constexpr unsigned long kUnixFSAppTypes[] = {17, 19, 21, 29, 36, 63, 64};

// Type 3 is not in the list, because its agent count depends on the client's operating system;
// GetNumDefaultNetworkAgents handles it separately.
bool isUnixFSAppType(unsigned long appType) {
    for (unsigned long type : kUnixFSAppTypes)
        if (type == appType) return true;
    return false;
}

void fillConfig(GetArchConfigRet_t& ret, const ArchPipeConfig_t& row) {
    ret.compressWhere = row.compressWhere;
    ret.numNWAgents = row.numNWAgents;
    ret.NWWriteSpeed = row.NWWriteSpeed;
}
}  // namespace

// Gives the stored configuration or, when there is none, the defaults, so a missing row is no
// error for the caller. This read can also lead to a write: the defaults are handed to
// createArchConfig on the same transaction. Only a database error other than no row or many rows
// returns kStatusFailed, with ret unchanged.
int ArchiveManagerHX::getArchConfig(GetArchConfigArgs_t* args, GetArchConfigRet_t* ret) {
    const unsigned long appNumber = static_cast<unsigned long>(args->appNumber);
    ArchPipeConfig config(args->tran);
    readOutsideTran(config, args->tran);
    config.setWhere("appNumber = %lld", idValue(appNumber));
    const int rc = getOneRow(config, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        fillConfig(*ret, *config.getDataPtr());
        return 0;
    }
    // Several rows for one application are reported as a minor event, and the row at hand is used,
    // so that duplicates do not stop the operation.
    if (rc == zk::db::DB_MANY_ROWS) {
        m_event << appNumber;
        m_event.MinorEvent(kDuplicateConfigEvent, 0, 0);
        log().Debug("ArMgrHX::getArchConfig",
                    "Duplicate rows of app [%lu] in archPipeConfig table were found. Operation continues.", appNumber);
        fillConfig(*ret, *config.getDataPtr());
        return 0;
    }
    // The caller gets its values before the row is created, and the result of the creation is
    // dropped on purpose: if it fails, the defaults in ret still hold and 0 is returned.
    if (rc == zk::db::DB_NO_DATA) {
        ret->compressWhere = kDefaultCompressWhere;
        ret->numNWAgents = GetNumDefaultNetworkAgents(appNumber, args->tran);
        ret->NWWriteSpeed = kDefaultWriteSpeed;
        CreateArchConfigArgs_t create;
        create.appNumber = args->appNumber;
        create.compressWhere = kDefaultCompressWhere;
        create.numNWAgents = static_cast<int32_t>(ret->numNWAgents);
        create.NWWriteSpeed = kDefaultWriteSpeed;
        create.tran = args->tran;
        (void)createArchConfig(&create, nullptr);
        return 0;
    }
    log().Debug("ArMgrHX::getArchConfig", "DB error retrieving pipeline configuration for app [%lu]: %s", appNumber,
                config.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// Returns 1 or 2 and never an error: each failed look-up is answered with two agents. Type 19
// gives 1, type 3 gives 1 on a Unix client and 2 elsewhere, and a type such as 33 gives 2. tranPtr
// must be null or point to a DBtran, as it is cast without a check.
int ArchiveManagerHX::GetNumDefaultNetworkAgents(unsigned long appId, void* tranPtr) {
    DBtran* tran = static_cast<DBtran*>(tranPtr);
    log().DebugLvl(kTagAgents, kDebugDetail, "Getting Number of Default Network Agents for %lu", appId);
    // With nothrow, a failed allocation gives null instead of an exception and leads to the
    // default below. The unique_ptr frees the object on every return path.
    std::unique_ptr<ApplicationId> app(new (std::nothrow) ApplicationId(kLocalDeployment, appId));
    if (!app) {
        log().Debug(kTagAgents, "Failed to construct ApplicationID for appID [%lu]", appId);
        return kTwoAgents;
    }
    unsigned long appType = 0;
    if (app->getAppType(appType, tran) != 0) {
        // Application id 0 gets the default without a log entry; only a real id that cannot be
        // resolved is worth a message.
        if (appId != 0) log().Debug(kTagAgents, "Failed to lookup appType for appID [%lu]", appId);
        return kTwoAgents;
    }
    int count = isUnixFSAppType(appType) ? kOneAgent : kTwoAgents;
    // The count set above is 2 for this type, and is replaced once the operating system is known.
    if (appType == kFileSystemAppType) {
        ZKClient* client = app->getClient();
        if (!client) {
            if (appId != 0) log().Debug(kTagAgents, "Failed to lookup client for appID [%lu]", appId);
            return kTwoAgents;
        }
        int osId = 0;
        if (int rc = client->getOperatingSystemId(osId, tran)) {
            log().Debug(kTagAgents, "getOperatingSystemId failed with error [%d]", rc);
            return kTwoAgents;
        }
        ZKSimOperatingSystem os(tran);
        bool isUnix = false;
        if (int rc = os.IsUnix(osId, isUnix)) {
            log().Debug(kTagAgents, "IsUnix failed with error [%d]", rc);
            return kTwoAgents;
        }
        count = isUnix ? kOneAgent : kTwoAgents;
    }
    log().DebugLvl(kTagAgents, kDebugDetail, "Default to %lu Network Agents for AppId %lu appType %lu",
                   static_cast<unsigned long>(count), appId, appType);
    return count;
}

// Has three outcomes: 1 for a listed type, 0 for any other and kStatusFailed when the type cannot
// be found. A nonzero appType is used as given and appId is then not looked at; with appType 0 the
// type is read from appId. Type 3 gives 0 even for a Unix client, because the operating system is
// not asked here.
int ArchiveManagerHX::CheckIfUnixFSPipeline(unsigned long appId, unsigned long appType) {
    if (appType == 0) {
        if (appId == 0) {
            log().DebugLvl(kTagUnixFS, kDebugDetail, "Both input appId and appType are zero.");
            return amhx::kStatusFailed;
        }
        ApplicationId app(kLocalDeployment, appId);
        if (int rc = app.getAppType(appType, nullptr)) {
            log().Debug(kTagUnixFS, "Failed to retrieve appType for appId [%lu]: [%d]", appId, rc);
            return amhx::kStatusFailed;
        }
    }
    return isUnixFSAppType(appType) ? 1 : 0;
}
