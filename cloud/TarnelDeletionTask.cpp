// Deleting a device's container in two steps: the queuing step stores all the
// deletion needs in a media-manager task, and the task, when the task runner
// runs it, deletes the container on the service and then its credential
// record.
#include <string>

#include "Db/Proc/MMGetTarnelStorage.h"
#include "cloud/AMTarnel.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMTaskDB.h"

namespace {

constexpr int kDeletionTaskType = 3;
constexpr int kTaskUnreadable = 44023;
constexpr int kTaskDeletionFailed = 261;
constexpr int kTaskDone = 1;

}  // namespace

// Success means that the task is queued or that there was nothing to delete, not that the
// container is gone. The service is not called here.
int AMTarnel::deleteStorage(int deviceId) {
    constexpr const char* kTag = "deleteStorage";
    MMGetTarnelStorage read(nullptr);
    read.setValues(deviceId, 0, 0, 0, 0);
    int state = 0;
    const int rc = getNextRow(read, &state, -1, 0);
    // A device without a container is a normal case, so the caller need not check for one first.
    if (rc == zk::db::DB_NO_DATA) {
        m_log.DebugLvl(kTag, kDebugDetail, "Info: No Tarnel Storage found");
        return kSuccess;
    }
    if (rc != zk::db::DB_OK) {
        m_log.Debug(kTag, "Error: Failed to get Tarnel storage info for device[%d]. ErrorCode[%d]", deviceId, rc);
        return kFailed;
    }
    const MMGetTarnelStorage_t& row = *read.getDataPtr();
    App::TarnelStorageContainer container;
    // These four fields are the ones the container overload of deleteStorage reads. A field that
    // the deletion comes to need must be added here too, since the task works from this text and
    // does not read the row again.
    container.setText(App::TarnelStorageContainer::kContainerName, row.o_container);
    container.setText(App::TarnelStorageContainer::kStorageAccountName, row.o_storageAccount);
    container.setText(App::TarnelStorageContainer::kApplicationId, row.o_applicationId);
    container.setNumber(App::TarnelStorageContainer::kCredentialId, row.o_credentialId);
    std::string text;
    if (container.serializeXml(text) != 0) {
        m_log.Debug(kTag, "Error: Failed to serialize App::TarnelStorageContainer. Input XML:[%s].", text.c_str());
        return kNotSerialisable;
    }
    MMDebug mmDebug;
    MMTaskDB tasks(mmDebug);
    // The serialized container is the task's whole input, and cleanupTarnelStorage must be able to
    // read it back. Tasks already queued keep the text they were stored with, so a change to the
    // record's fields has to cope with the older text.
    if (tasks.insertTask(kDeletionTaskType, text, 0, nullptr) == -1) {
        m_log.Debug(kTag, "Error: Failed to submit task to cleanup Tarnel storage. ErrorCode[%d].",
                    tasks.getErrorCode());
        return kFailed;
    }
    return kSuccess;
}

MMTaskReturn AMTarnel::cleanupTarnelStorage(const std::string& taskText) {
    constexpr const char* kTag = "cleanupTarnelStorage";
    App::TarnelStorageContainer container;
    if (container.unserializeXml(taskText) != 0) {
        m_log.Debug(kTag, "Failed to unserialize App::TarnelStorageContainer. Input XML:[%s].", taskText.c_str());
        return MMTaskReturn(kTaskUnreadable);
    }
    // The argument's type picks the overload that calls the service; the one taking a device id
    // would queue another task. The detailed code goes only to the log, and the task runner gets
    // the same code for any failed deletion.
    if (int rc = deleteStorage(container); rc != kSuccess) {
        m_log.Debug(kTag, "Failed to delete Tarnel Storage with error [%d]", rc);
        return MMTaskReturn(kTaskDeletionFailed);
    }
    return MMTaskReturn(0, kTaskDone, 0);
}
