#pragma once
// The media-management reader of dedup stores: fills an IdxSIDBStore_t with
// the row of a store.
#include <vector>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct IdxSIDBStore_t;

// One dedup substore whose maintenance status a call set or cleared.
struct MMDDBSetMaintenanceStatus_t {
    int storeId = 0;
    int subStoreId = 0;
    int status = 0;
};

class IDXSIDBStoreDB : public MMS2BaseError {
public:
    explicit IDXSIDBStoreDB(MMDebug& debug) : m_debug(debug) {}

    // 0, or the database's result (100 when there is no such store), which
    // getErrorCode and getDBError repeat.
    int getInfo(int storeId, IdxSIDBStore_t& rec, DBtran* tran);
    int getDBError() const { return getErrorCode(); }

    // Marks a store as under dedup-database verification (or clears the mark),
    // with whether backups may go on writing to it meanwhile: -1 when the store
    // cannot be read; otherwise 0 with errorCode 0, or errorCode the database's
    // code of a failed update.
    int setDDBVerficationInProgress(int storeId, bool inProgress, int& errorCode, DBtran* tran, bool allowBackup);
    // The store's ExtendedFlags bits of that mark.
    static constexpr long long kDDBVerificationInProgress = 0x100000000LL;
    static constexpr long long kBackupsHeldForVerification = 0x200000000LL;
    // Sets (set true) or clears the maintenance status of the substores of a
    // store (id names one substore when isSubStore is true): 0 with one record
    // per substore changed appended, or the database's error. Runs on tran,
    // started or not.
    int SetMaintenanceStatus(int id, bool isSubStore, bool set, int status, DBtran* tran,
                             std::vector<MMDDBSetMaintenanceStatus_t>& changed);

private:
    MMDebug& m_debug;
};
