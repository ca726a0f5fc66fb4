#pragma once
// Media-management look-ups that fill catalogue records of clients, subclients,
// policies, copies and backup jobs. They stand in for the media-management
// library's readers and read the same catalogue tables as the families.
#include "platform/db/DBtable.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMS2BaseError.h"

struct APP_Application_t;
struct APP_Client_t;
struct ArchGroup_t;
struct ArchGroupCopy_t;
struct JMBkpJobInfo_t;

class MMMiscDB : public MMS2BaseError {
public:
    // Several clients answer to one name or host name.
    static constexpr int kAmbiguousClientName = 341;

    explicit MMMiscDB(MMDebug& debug) : m_debug(debug) {}

    // Each fills rec with one row and returns 0, or the database's result (100
    // when there is no such row), which getErrorCode repeats.
    int getSubClientInfo(int subclientId, APP_Application_t& rec, DBtran* tran);
    int getSPInfo(int archGroupId, ArchGroup_t& rec, DBtran* tran);
    int getSPCopyInfo(int copyId, ArchGroupCopy_t& rec, DBtran* tran);
    int getClientInfo(int clientId, APP_Client_t& rec, DBtran* tran);
    int getBkpJobInfo(int jobId, int quadrelId, JMBkpJobInfo_t& rec, DBtran* tran);
    // The client whose name or host name is name; 341 when several match.
    int getInfoByClientName(const char* name, APP_Client_t& rec, DBtran* tran);

private:
    // Reads the one row of Family that the where text selects into rec.
    template <class Family, class Record, class... Args>
    int readOne(const char* tag, Record& rec, DBtran* tran, const char* where, Args... args) {
        clearError();
        Family table(tran);
        if (tran == nullptr) table.setIsolationType(4);
        table.setWhere(where, args...);
        const int rc = getOneRow(&table, false, -1, 0);
        if (rc != 0) {
            setError(rc, table.getErrorStr(rc));
            m_debug.Debug(tag, "Failed to read the row of [%s]: [%d] [%s]", where, rc, table.getErrorStr(rc));
            return rc;
        }
        rec = *table.getDataPtr();
        return 0;
    }

    MMDebug& m_debug;
};
