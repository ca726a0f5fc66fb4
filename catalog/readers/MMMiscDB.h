#pragma once
// Media-management look-ups that fill catalogue records of clients and
// subclients. They stand in for the media-management library's readers and
// read the same catalogue tables as the families.
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct APP_Application_t;
struct APP_Client_t;
struct ArchGroup_t;

class MMMiscDB : public MMS2BaseError {
public:
    explicit MMMiscDB(MMDebug& debug) : m_debug(debug) {}

    // Fills rec with the subclient's APP_Application row. 0, or the database's
    // result (100 when there is no such subclient), which getErrorCode repeats.
    int getSubClientInfo(int subclientId, APP_Application_t& rec, DBtran* tran);
    // Fills rec with the storage policy's archGroup row. 0, or the database's
    // result (100 when there is no such policy), which getErrorCode repeats.
    int getSPInfo(int archGroupId, ArchGroup_t& rec, DBtran* tran);
    // Fills rec with the client's APP_Client row. 0, or the database's result
    // (100 when there is no such client), which getErrorCode repeats.
    int getClientInfo(int clientId, APP_Client_t& rec, DBtran* tran);

private:
    MMDebug& m_debug;
};
