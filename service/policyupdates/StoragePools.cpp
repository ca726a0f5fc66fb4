// Sharing a storage pool with the media agents of a client group: the
// catalogue names the media agents that lack a device controller on a device
// of the pool, and the media manager adds the controllers, one list per
// device in ascending device order. The association of the group with the
// pool is written in a transaction (the caller's or an own one); the look-up
// runs outside it and the media manager configures the devices on its own,
// so a later failure undoes only the association.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Db/Proc/archGetMissingMAFromStoragePool.h"
#include "Db/Tbl/MMStoragePoolClientGroupAssociation.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMS2BaseError.h"
#include "platform/mm/MMStoragePoolClientGroupAssociationDB.h"
#include "platform/mm/ZKMMDeviceInfo.h"
#include "platform/settings/ZKGlobalParam.h"

namespace {

constexpr const char* kShareTag = "ArchiveManagerHX::ShareMediaAgentsInStoragePool";
constexpr const char* kSyncTag = "ArchiveManagerHX::SyncUpClientGroupInStoragePools";
// The media manager's mode of its device interface for configuration.
constexpr int kDeviceConfigMode = 1;

using MediaAgentsByDevice = std::map<int, std::vector<std::pair<int, std::string>>>;
using ControllersByDevice = std::map<int, std::vector<MMConfigDeviceControllerInfo>>;

// Turns one row of the look-up into one controller entry. Device, media agent, account, folder,
// access type and writer count come from the row, while field11 and field1 are 1 for every entry.
MMConfigDeviceControllerInfo controllerOf(const ArchGetMissingMAFromStoragePool_t& row) {
    MMConfigDeviceControllerInfo info;
    MMDeviceControllerParams& params = info.params;
    params.mediaAgentId = row.o_MAId;
    params.deviceId = row.o_DeviceId;
    amhx::copyText(params.userName, row.o_UserName);
    amhx::copyText(params.password, row.o_UserPassword);
    amhx::copyText(params.folder, row.o_Folder);
    params.deviceAccessType = row.o_deviceAccessType;
    params.numWriters = row.o_numWriters;
    params.field11 = 1;
    params.credentialId = row.o_CredentialId;
    info.field1 = 1;
    return info;
}

// The steps of one sharing after the outputs were cleared; each failure sets
// the error outputs, logs and returns false.
class PoolSharing {
public:
    // These refer to the caller's own variables, so whatever a step writes is visible there at
    // once and stays there if a later step fails.
    struct Outputs {
        int& errorCode;
        std::string& errorText;
        std::string& storagePoolName;
        MediaAgentsByDevice& mediaAgentsByDevice;
    };
    // procInput4 is a reference, and copying a Lookup does not copy the string. The string has to
    // outlive the PoolSharing object that keeps the Lookup.
    struct Lookup {
        int storagePoolId, clientGroupId, procInput3;
        const std::string& procInput4;
        int procInput5;
    };

    PoolSharing(EvDebug& log, const Lookup& lookup, const Outputs& out) : m_log(log), m_lookup(lookup), m_out(out) {}

    // Writes the association on the given transaction, so that a failure in a later step can still
    // take it back. The media manager's call returns 0 on success; otherwise its code and text go
    // to both the outputs and the log.
    bool associate(DBtran* tran) {
        MMDebug debug;
        MMStoragePoolClientGroupAssociationDB association(debug);
        if (association.setValue(m_lookup.storagePoolId, m_lookup.clientGroupId, tran) == 0) return true;
        // Starts as an empty string, so the text is printable even if no message is written into
        // it.
        char text[kErrorTextSize] = "";
        association.getLastError(text, sizeof text);
        m_out.errorText = text;
        m_out.errorCode = association.getErrorCode();
        m_log.Debug(kShareTag,
                    "Error occurred while setting the association for storagepool[%d] clientGroup[%d] error[%d, %s]",
                    m_lookup.storagePoolId, m_lookup.clientGroupId, m_out.errorCode, text);
        return false;
    }

    // Collects the missing controllers by device in m_controllers for configureDevices, so it must
    // run first. It reads without a transaction. Finding no rows is a success: the map stays empty
    // and there is nothing to configure.
    bool readMissingMediaAgents() {
        ArchGetMissingMAFromStoragePool missing(nullptr);
        missing.setIsolationType(amhx::kIsolationNoTran);
        missing.setValues(m_lookup.storagePoolId, m_lookup.clientGroupId, m_lookup.procInput3,
                          m_lookup.procInput4.c_str(), m_lookup.procInput5);
        int state = 0;
        int rc = zk::db::DB_OK;
        while ((rc = getNextRow(missing, &state, -1, 0)) == zk::db::DB_OK) addRow(*missing.getDataPtr());
        // DB_NO_DATA is the normal end of the rows; any other code means that the list may be
        // incomplete, so no device is configured from it.
        if (rc == zk::db::DB_NO_DATA) return true;
        m_out.errorCode = rc;
        m_out.errorText = missing.getErrorStr(rc);
        m_log.Debug(kShareTag,
                    "Error fetching missing MediaAgent list for storage pool [%d] for the given client group [%d]."
                    " Error [%s]",
                    m_lookup.storagePoolId, m_lookup.clientGroupId, m_out.errorText.c_str());
        return false;
    }

    // Hands over one list per device and stops at the first refusal. With devices 3, 5 and 9 and a
    // failure at 5, device 3 keeps its new controllers and 9 is not tried.
    bool configureDevices(unsigned long localeId) {
        ZKMMDeviceInfo devices(kDeviceConfigMode);
        for (auto& [deviceId, controllers] : m_controllers) {
            if (devices.configDeviceControllerList(deviceId, controllers) == 0) continue;
            devices.GetErrorCode(m_out.errorCode);
            char text[kErrorTextSize] = "";
            // The code is turned into text for the caller's locale, and that same text is both
            // logged and returned.
            MMS2BaseError::getErrorStringForCode(m_out.errorCode, text, sizeof text, static_cast<int>(localeId));
            m_log.Debug(kShareTag, "Failed to add device Controllers to the storage pool. [%d : %s]", m_out.errorCode,
                        text);
            m_out.errorText = text;
            return false;
        }
        return true;
    }

private:
    // Files a row under its device in two maps: the full controller for the media manager, and the
    // media agent id with its mount path for the caller. Rows for device 7 with agents 2 and 5 and
    // for device 4 with agent 2 give 4: [2] and 7: [2, 5]. The pool name is taken from each row in
    // turn, so it stays empty when there are none.
    void addRow(const ArchGetMissingMAFromStoragePool_t& row) {
        m_out.storagePoolName = row.o_StoragePoolName;
        m_controllers[row.o_DeviceId].push_back(controllerOf(row));
        m_out.mediaAgentsByDevice[row.o_DeviceId].emplace_back(row.o_MAId, row.o_MountPathName);
    }

    EvDebug& m_log;
    const Lookup m_lookup;
    const Outputs m_out;
    ControllersByDevice m_controllers;
};

}  // namespace

// Clears the outputs, then associates, looks up and configures, and commits last. The two unnamed
// parameters are accepted but not used.
bool ArchiveManagerHX::ShareMediaAgentsInStoragePool(int storagePoolId, int clientGroupId, int procInput3,
                                                     std::string, unsigned long localeId, unsigned long,
                                                     bool setAssociation, int& errorCode, std::string& errorText,
                                                     std::string& storagePoolName,
                                                     MediaAgentsByDevice& mediaAgentsByDevice, DBtran* tran,
                                                     std::string procInput4, int procInput5) {
    int enabled = 0;
    ZKGlobalParam::get("EnableStoragePool", enabled, nullptr);
    // With the feature switched off the call succeeds without doing anything, and the outputs keep
    // whatever the caller had in them.
    if (enabled == 0) return true;
    errorCode = 0;
    errorText.clear();
    mediaAgentsByDevice.clear();
    storagePoolName.clear();
    amhx::CallerOrOwnTran own(tran);
    if (const int rc = own.start(); rc != zk::db::DB_OK) {
        log().Debug(kShareTag, "Error starting transaction: %s", own.errorText(rc));
        return false;
    }
    const PoolSharing::Lookup lookup{storagePoolId, clientGroupId, procInput3, procInput4, procInput5};
    // The outputs are bound by position to the caller's references, in the order in which Outputs
    // declares them.
    PoolSharing sharing(log(), lookup, {errorCode, errorText, storagePoolName, mediaAgentsByDevice});
    // The order matters, and evaluation stops at the first failure. The association is written
    // only on request and for a positive group id; otherwise the sharing starts at the look-up.
    // The devices come last because rolling back cannot undo them.
    if ((setAssociation && clientGroupId > 0 && !sharing.associate(own.get())) || !sharing.readMissingMediaAgents() ||
        !sharing.configureDevices(localeId)) {
        own.rollback();
        return false;
    }
    // Committed only after the media manager has accepted every device, so a new association is
    // not kept for a pool whose controllers could not be added.
    if (const int rc = own.commit(); rc != zk::db::DB_OK) {
        log().Debug(kShareTag, "Error committing transaction: [%d, %s]", rc, own.errorText(rc));
        return false;
    }
    return true;
}

// Repeats the sharing for each pool that the group is already associated with, so that media
// agents still lacking a controller there get one. The first pool that fails ends the run with
// false.
bool ArchiveManagerHX::SyncUpClientGroupInStoragePools(int clientGroupId, std::string clientGroupName,
                                                       unsigned long localeId, unsigned long reserved,
                                                       std::string& storagePoolName,
                                                       MediaAgentsByDevice& mediaAgentsByDevice) {
    log().Debug(kSyncTag, "Checking if client group [%d: %s] is part of any storage pools.", clientGroupId,
                clientGroupName.c_str());
    MMStoragePoolClientGroupAssociation pools(nullptr);
    // The list of pools is read outside any transaction, as its cursor stays open while each round
    // of the loop runs a transaction of its own.
    pools.setIsolationType(amhx::kIsolationNoTran);
    pools.setWhere("clientGroupId = %d", clientGroupId);
    int fetched = 0;
    int rc = zk::db::DB_OK;
    while ((rc = getNextRow(pools, &fetched, -1, 0)) == zk::db::DB_OK) {
        // Local to the round: the sharing logs its own failures, and the caller learns only that
        // one occurred.
        int errorCode = 0;
        std::string errorText;
        // The association is not requested, since the row being read is that association. The null
        // transaction gives each pool its own, so pools finished earlier are unaffected when a
        // later one fails.
        if (!ShareMediaAgentsInStoragePool(pools.getDataPtr()->storagePoolId, clientGroupId, 0, clientGroupName,
                                           localeId, reserved, false, errorCode, errorText, storagePoolName,
                                           mediaAgentsByDevice, nullptr, "", 0))
            return false;
    }
    // The loop also ends on a read error. Pools handled before it remain shared, but the result is
    // false because others may not have been reached.
    if (rc != zk::db::DB_NO_DATA) {
        log().Debug(kSyncTag,
                    " Error in getting StoragePool-ClientGroup information from MMStoragePoolClientGroupAssociation"
                    " Table [%d]",
                    rc);
        return false;
    }
    // A group without pools is not an error; it is only traced, and the call still returns true.
    if (fetched == 0)
        log().DebugLvl(kSyncTag, kDebugTrace, "No storagepools found associated with the client group [%d: %s].",
                       clientGroupId, clientGroupName.c_str());
    return true;
}
