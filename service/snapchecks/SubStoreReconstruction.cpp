// How often a dedup sub-store was reconstructed lately, and whether its next
// reconstruction must be skipped (too many attempts, or a dedup database that
// failed validation), told to the operator by a critical event.
#include <string>

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/IdxSIDBRecoveryHistory.h"
#include "Db/Tbl/IdxSIDBSubStore.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/IDXSIDBSubStoreDB.h"
#include "catalog/access/MMMiscDB.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMConfigsDB.h"
#include "platform/mm/MMDebug.h"
#include "platform/seams/Seams.h"

namespace {

// The media manager settings and the history table supply the numbers, the sub-store row supplies
// the validation flag, and validateSubStoreReconstruction turns them into skip bits and events.
constexpr const char* kTag = "ArchiveManagerHX::validateSubStoreReconstruction";
// Bits used twice: in the checks argument they choose which tests to make, and in the skip result
// they tell which of them hold. A skip of 3 means both.
constexpr int kCheckAttempts = 1;
constexpr int kCheckValidation = 2;
// A bit of the flags column in the sub-store's own row, not of checks or skip.
constexpr int kValidationFailed = 0x400000;
constexpr int kEventAttemptLimit = 0x200001A7;
constexpr int kEventValidationFailed = 0x200001AE;

// A setting of the media manager, or its default when it cannot be read.
int setting(MMDebug& debug, const char* name, int fallback) {
    int value = fallback;
    // The default is put back after a failed read, so nothing that the call may have left in value
    // is used.
    if (MMConfigsDB(debug).getConfigParamValue(name, value, nullptr) != 0) value = fallback;
    return value;
}

// The names that the skip report carries.
struct ReportNames {
    // Filled only once a ground to skip is found, since nothing but the report needs these names.
    ArchGroup_t policy;
    ArchGroupCopy_t copy;
    std::string accessPath;
    APP_Client_t client;
};

}  // namespace

// Counts the history rows that ended within the last given hours and whose status is not 4. A
// storeId or subStoreId of 0 drops that column from the filter; when both are 0 the first branch
// wins and asks for SubStoreId 0. On failure count keeps the caller's value.
int ArchiveManagerHX::numReconstructionsForSubStore(int storeId, int subStoreId, int quadrelId, int hours, int& count,
                                                    DBtran* tran) {
    // Widened to 64 bits before the multiplication, so a large hours setting does not overflow an
    // int. With 24 hours, 86400 seconds are taken off: 1700000000 gives 1699913600.
    const int since = static_cast<int>(zk::seams::nowSeconds() - static_cast<int64_t>(hours) * 3600);
    IdxSIDBRecoveryHistory history(tran);
    // The isolation type is set only for a read outside a transaction; with the caller's
    // transaction it is left alone.
    if (!tran) history.setIsolationType(4);
    if (storeId == 0)
        history.setWhere("SubStoreId = %d AND quadrelId = %d AND EndTime >= %d AND status <> 4", subStoreId, quadrelId,
                         since);
    else if (subStoreId == 0)
        history.setWhere("SIDBStoreId = %d AND quadrelId = %d AND EndTime >= %d AND status <> 4", storeId, quadrelId,
                         since);
    else
        history.setWhere("SIDBStoreId = %d AND SubStoreId = %d AND quadrelId = %d AND EndTime >= %d AND status <> 4",
                         storeId, subStoreId, quadrelId, since);
    int error = 0;
    const int rows = history.getRowsInTable(&error, true);
    // Failure is reported through error, so it is tested before the row count is handed out.
    if (error != 0) {
        log().debug("Error getting number of reconstruction jobs for SIDBStoreId [%d] SubStoreId[%d] quadrelId [%d] "
                    "timeInterval[%d]: %s",
                    storeId, subStoreId, quadrelId, hours, history.getErrorStr(error));
        return amhx::kStatusFailed;
    }
    count = rows;
    return 0;
}

// A return of 0 means that the decision was reached, not that the reconstruction may go ahead:
// that answer is in skip. A return of -1 means that a read failed; skip may already be set by
// then, but no event has been raised.
int ArchiveManagerHX::validateSubStoreReconstruction(int storeId, int subStoreId, int quadrelId, int archGroupId,
                                                     int copyId, int checks, int& skip) {
    MMDebug debug;
    const int limit = setting(debug, "MMS2_CONFIG_DDB_MAX_RECONSTRUCTION_ATTEMPTS_ALLOWED", 100);
    const int hours = setting(debug, "MMS2_CONFIG_DDB_MAX_RECONSTRUCTION_ATTEMPTS_INTERVAL_ALLOWED", 24);
    skip = 0;
    int count = 0;
    // The history is read only when the attempts check is asked for; otherwise count stays 0 and
    // is not looked at below.
    if ((checks & kCheckAttempts) &&
        numReconstructionsForSubStore(storeId, subStoreId, quadrelId, hours, count, nullptr) != 0) {
        log().Error(kTag, "Failed to get number of reconstructions for a substore[%d] in %d Hrs inteval", subStoreId,
                    hours);
        return -1;
    }
    // Logs a failed read with the reader's error and its text.
    const auto failed = [this](const MMS2BaseError& reader, const char* format, int id) {
        char text[2048] = "";
        MMS2BaseError::getErrorStringForCode(reader.getErrorCode(), text, sizeof(text), 0);
        // Each format passed in must take an int id, the error code and a string, in this order.
        log().Error(kTag, format, id, reader.getErrorCode(), text);
        return -1;
    };
    IDXSIDBSubStoreDB subStores(debug);
    IdxSIDBSubStore_t subStore;
    // Read whichever check is asked for, as the row also gives the client id for the report.
    if (subStores.getInfo(storeId, subStoreId, quadrelId, subStore, nullptr) != 0)
        return failed(subStores, "Failed to get SubStore Info for SubStoreId[%d] due to error[%d, %s]", subStoreId);
    if ((subStore.flags & kValidationFailed) && (checks & kCheckValidation)) skip |= kCheckValidation;
    // Reaching the limit is enough: with a limit of 100, 99 recent reconstructions pass and the
    // 100th makes the next one skipped. A limit of 0 skips even with no history.
    if (count >= limit && (checks & kCheckAttempts)) skip |= kCheckAttempts;
    if (skip == 0) return 0;

    MMMiscDB misc(debug);
    ReportNames names;
    // All four names are read before the first event, so a failed read cannot leave one event
    // raised and the other not.
    if (misc.getSPInfo(archGroupId, names.policy, nullptr) != 0)
        return failed(misc, "Failed to get StoragePolicy Info for archGroupid[%d] due to error[%d, %s]", archGroupId);
    if (misc.getSPCopyInfo(copyId, names.copy, nullptr) != 0)
        return failed(misc, "Failed to get StoragePolicyCopy Info for copyId[%d] due to error[%d, %s]", copyId);
    if (subStores.getAccessPathForSubStore(subStoreId, names.accessPath, nullptr) != 0)
        return failed(subStores, "Failed to get accessPath Info for SubStoreId[%d] due to error[%d, %s]", subStoreId);
    if (misc.getClientInfo(subStore.ClientId, names.client, nullptr) != 0)
        return failed(misc, "Failed to get Client Info for clientId[%d] due to error[%d, %s]", subStore.ClientId);

    const auto where = [&]() -> EvEvent& {
        // The order is part of the event's message: client, access path, policy, copy. The
        // attempts event adds the limit and the hours after them.
        return m_event << names.client.name << names.accessPath.c_str() << names.policy.name << names.copy.name;
    };
    // The two grounds are independent, so a skip of 3 raises both events, each with its names
    // streamed in anew.
    if (skip & kCheckAttempts) {
        log().Debug(kTag, "SubStore[%d] for archGroup[%d, %s] copy[%d, %s] has been skipped due to num Recon threshold[%d].",
                    subStoreId, archGroupId, names.policy.name, copyId, names.copy.name, limit);
        where() << limit << hours;
        m_event.CriticalEvent(kEventAttemptLimit, 0, 0x100);
    }
    if (skip & kCheckValidation) {
        log().Debug(kTag,
                    "SubStore[%d] for archGroup[%d, %s] copy[%d, %s] has been skipped due to DDB Validation failed "
                    "status.",
                    subStoreId, archGroupId, names.policy.name, copyId, names.copy.name);
        where();
        m_event.CriticalEvent(kEventValidationFailed, 0, 0x100);
    }
    return 0;
}
