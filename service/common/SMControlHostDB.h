#pragma once
// The media-management reader of network-storage control hosts: fills an
// SMControlHost_t with the row of a control host as stored (the password
// stays enciphered; whoever uses it deciphers it through ZKPassword).
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct SMControlHost_t;

class SMControlHostDB : public MMS2BaseError {
public:
    explicit SMControlHostDB(MMDebug& debug) : m_debug(debug) {}

    // 0, or the database's result (100 when there is no such control host),
    // which getErrorCode repeats.
    int getInfo(int controlHostId, SMControlHost_t& rec, DBtran* tran);

private:
    MMDebug& m_debug;
};
