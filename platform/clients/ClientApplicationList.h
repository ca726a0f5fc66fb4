#pragma once
#include <string>
#include <vector>

class DBtran;

// The name of the subclient that carries a Notes database's transaction logs.
inline constexpr const char* LNDBTransactionLogsSubclient = "Transaction Logs";

// The platform's lists of a client's applications.
class ClientApplicationList {
public:
    // The subclients of a backup set of one application type, ids and names in
    // matching order (by id), appended to the lists: 0, or the database
    // result. The context and the last argument are not read by this stand-in.
    static int getSubclientList(std::vector<unsigned long>& ids, std::vector<std::string>& names, int appType,
                                unsigned long backupSetId, void* context, int flags);
    // The backup sets of a client's subclients of one application type (of any
    // instance when instanceId is 0), ids, names and status flags in matching
    // order (by id), appended to the lists: 0, or the database result. The
    // last argument is not read by this stand-in.
    static int getBackupSetList(std::vector<unsigned long>& ids, std::vector<std::string>& names,
                                std::vector<unsigned long>& flags, unsigned long clientId, unsigned long appType,
                                unsigned long instanceId, DBtran* tran, int);
    // The agents installed on a client (App_UAGName), types and names in the
    // order they were installed, appended to the lists: 0, or the database
    // result. The last argument is not read by this stand-in.
    static int getApplicationTypes(std::vector<unsigned long>& types, std::vector<std::string>& names,
                                   unsigned long clientId, DBtran* tran, int flags);
    // The default backup set of a client's agent: the one named
    // "defaultBackupSet" that a subclient of the agent's default instance
    // belongs to. 0 with its id and name; else the database result (100: none)
    // and both left as they were.
    static int getDefaultBackupSet(unsigned long clientId, unsigned long appTypeId, unsigned long& backupSetId,
                                   std::string& backupSetName, DBtran* tran);
};
