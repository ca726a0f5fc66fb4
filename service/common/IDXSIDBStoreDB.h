#pragma once
// The media-management reader of dedup stores: fills an IdxSIDBStore_t with
// the row of a store.
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct IdxSIDBStore_t;

class IDXSIDBStoreDB : public MMS2BaseError {
public:
    explicit IDXSIDBStoreDB(MMDebug& debug) : m_debug(debug) {}

    // 0, or the database's result (100 when there is no such store), which
    // getErrorCode and getDBError repeat.
    int getInfo(int storeId, IdxSIDBStore_t& rec, DBtran* tran);
    int getDBError() const { return getErrorCode(); }

private:
    MMDebug& m_debug;
};
