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
    const VLMessageBase* region = amhx::cloud::firstRegionOf(info);
    const std::string regionName = amhx::cloud::fieldText(region, ZkEntities::RegionEntity::kRegionName);
    const std::string displayName = amhx::cloud::fieldText(region, ZkEntities::RegionEntity::kDisplayName);
    add.setValues(deviceId, libraryId, static_cast<int>(amhx::cloud::storageTypeOf(info)), regionName.c_str(),
                  displayName.c_str(), amhx::cloud::firstOf(info, TarnelStorageInfo::kStorageClasses, 0),
                  amhx::cloud::firstOf(info, TarnelStorageInfo::kReplications, 0));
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
