#pragma once
#include <string>
#include <vector>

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
};
