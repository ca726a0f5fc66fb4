#pragma once
// The media-management reader of dedup sub-stores: the sub-stores of a store
// as an array that DeleteList frees.
#include <string>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct IdxSIDBSubStore_t;

class IDXSIDBSubStoreDB : public MMS2BaseError {
public:
    explicit IDXSIDBSubStoreDB(MMDebug& debug) : m_debug(debug) {}

    // The sub-stores of the store in the given deployment, in sub-store order:
    // 0 with list (null when count is 0) and count set, or the database's
    // result, which getErrorCode and getDBError repeat.
    int getListBySIDBStoreId(int storeId, int quadrelId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran);
    int getDBError() const { return getErrorCode(); }
    // One sub-store (of any store for storeId 0) of the given deployment into
    // rec: 0, or the database's result (100 when there is no such sub-store),
    // which getErrorCode repeats.
    int getInfo(int storeId, int subStoreId, int quadrelId, IdxSIDBSubStore_t& rec, DBtran* tran);
    // The path of the sub-store's access path into path: 0, or the database's
    // result (100 when the sub-store or its access path is not recorded),
    // which getErrorCode repeats.
    int getAccessPathForSubStore(int subStoreId, std::string& path, DBtran* tran);

    // Frees a list of getListBySIDBStoreId and clears the pointer; the file and
    // line of the caller are for leak reports.
    static void DeleteList(IdxSIDBSubStore_t*& list, const char* file, int line);

private:
    MMDebug& m_debug;
};
