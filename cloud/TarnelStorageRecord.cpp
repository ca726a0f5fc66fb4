// Recording what a storage device's cloud storage was provisioned with.
#include <string>

#include "Db/Proc/MMAddTarnelStorage.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "cloud/AMTarnel.h"
#include "cloud/RecordFields.h"
#include "cloud/TarnelStorageFields.h"
#include "platform/db/DBResult.h"

namespace {

constexpr const char* kTag = "recordProvisionedStorage";

}  // namespace

int AMTarnel::recordProvisionedStorage(int deviceId, int libraryId, const App::TarnelStorageInfo& info, DBtran* tran) {
    using App::TarnelStorageInfo;
    amhx::CallerOrOwnTran transaction(tran);
    MMAddTarnelStorage add(transaction.get());
    if (transaction.start(m_log, kTag) != zk::db::DB_OK) return kFailed;
    const VLMessageBase* region = amtarnel::firstRegionOf(info);
    const std::string regionName = amtarnel::fieldText(region, ZkEntities::RegionEntity::kRegionName);
    const std::string displayName = amtarnel::fieldText(region, ZkEntities::RegionEntity::kDisplayName);
    add.setValues(deviceId, libraryId, static_cast<int>(amtarnel::storageTypeOf(info)), regionName.c_str(),
                  displayName.c_str(), amtarnel::firstOf(info, TarnelStorageInfo::kStorageClasses, 0),
                  amtarnel::firstOf(info, TarnelStorageInfo::kReplications, 0));
    if (int rc = getOneRow(add, false, -1, 0); rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        transaction.rollback();
        m_log.Debug(kTag, "Error: Failed to record Tarnel storage of device [%d], library [%d]. ErrorCode[%d]",
                    deviceId, libraryId, rc);
        return kFailed;
    }
    if (transaction.commit(m_log, kTag, "Error: Failed to commit Tarnel storage record") != zk::db::DB_OK)
        return kFailed;
    return kSuccess;
}
