#pragma once
// The media manager's reader of libraries.
#include <cstdint>
#include <string>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

// One media library, in the media manager's layout of 63 fields. The
// stand-in fills the library's id, alias name, type and usage kind; the other
// fields keep the values of a new record.
struct MMLibrary_t {
    MMLibrary_t() = default;
    MMLibrary_t(const MMLibrary_t&) = delete;
    MMLibrary_t& operator=(const MMLibrary_t&) = delete;
    ~MMLibrary_t();

    int32_t libraryId = 0;
    char libraryName[129] = "";
    char aliasName[513] = "";  // the library's name
    int32_t libraryTypeId = 0;
    int32_t number5 = 0, number6 = 0, number7 = 0, number8 = 0;
    int64_t number9 = 0;
    int32_t number10 = 0, number11 = 0;
    char text12[17] = "", text13[33] = "", text14[33] = "", text15[33] = "", text16[65] = "";
    int32_t number17 = 0, number18 = 0;
    int64_t number19 = 0;
    int32_t number20 = 0, number21 = 0;
    char text22[34] = "", text23[257] = "";
    int32_t number24 = 0, number25 = 0, number26 = 0, number27 = 0, number28 = 0, number29 = 0;
    int32_t number30 = 0, number31 = 0, number32 = 0, number33 = 0, number34 = 0, number35 = 0;
    int64_t number36 = 0, number37 = 0, number38 = 0;
    int32_t number39 = 0, number40 = 0;
    int64_t number41 = 0;
    int32_t number42 = 0, number43 = 0, number44 = 0;
    char text45[257] = "";
    char* ownedText46 = nullptr;
    int64_t number47 = 0, number48 = 0, number49 = 0;
    int32_t number50 = 0, number51 = 0, number52 = 0, number53 = 0, number54 = 0, number55 = 0, number56 = 0,
            number57 = 0;
    int32_t usageKind = 0;  // 4: the library takes no part in the disaster-recovery work
    int32_t number59 = 0, number60 = 0;
    char* ownedText61 = nullptr;
    int32_t number62 = 0, number63 = 0;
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
