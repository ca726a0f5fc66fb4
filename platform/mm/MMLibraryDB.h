#pragma once
// The media manager's reader of libraries.
#include <cstdint>
#include <string>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

// One media library.
struct MMLibrary_t {
    int32_t libraryId = 0;
    std::string aliasName;  // the library's name
    int32_t libraryTypeId = 0;
};

class MMLibraryDB : public MMS2BaseError {
public:
    explicit MMLibraryDB(MMDebug& debug) : m_debug(debug) {}

    // The library's record, read on tran or without one outside any
    // transaction: 0, or -1 with the error state holding the database's code
    // (100 when there is no such library).
    int getInfo(int libraryId, MMLibrary_t& library, DBtran* tran);
    // The record of the library that holds the drive pool, as getInfo.
    int getInfoByDrvPoolId(int drivePoolId, MMLibrary_t& library, DBtran* tran);

private:
    int readLibrary(const char* sql, int id, MMLibrary_t& library, DBtran* tran);

    MMDebug& m_debug;
};
