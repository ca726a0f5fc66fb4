#pragma once
// The media manager's writer of the storage pools that client groups share
// (table MMStoragePoolClientGroupAssociation).
#include <string>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

class MMStoragePoolClientGroupAssociationDB : public MMS2BaseError {
public:
    // The log is the media manager's; ours writes nothing to it.
    explicit MMStoragePoolClientGroupAssociationDB(MMDebug&) {}

    // Records that the client group shares the storage pool, on tran (or on
    // no transaction): 0, also when it was recorded before, or the failure's
    // code with its text.
    int setValue(int storagePoolId, int clientGroupId, DBtran* tran);

    // Test hook: the next write fails with code and text and writes nothing.
    static void failNextSetValue(int code, const std::string& text);
};
