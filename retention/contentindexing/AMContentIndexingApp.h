#pragma once
// The applications chosen for content indexing in one storage policy: a list
// of (client, application type, instance, backup set, subclient) entries. The
// list of the policy is replaced or read whole; the entries of one client (or
// of a part of it) are removed from every policy, a policy left without
// entries keeping one placeholder entry (client 0). Writes run on the caller's
// transaction when one is given, else on one of the object's own.
#include <list>

#include "Db/Tbl/archContentIndexingApp.h"
#include "platform/log/EvEvent.h"

class DBtran;

class AMContentIndexingApp {
public:
    explicit AMContentIndexingApp(int archGroupId) : archGroupId(archGroupId) {}

    // Replaces the policy's entries by those of apps with a client (their own
    // archGroupId is ignored; entries with client 0 are skipped): 0, or 2
    // when the start, removal, an insert or the commit fails.
    int setApplications(const std::list<ArchContentIndexingApp_t>& apps, DBtran* tran);
    // The policy's entries, in the order read: 0, or 2 when the read fails
    // (the entries read before stay in apps).
    int getApplications(std::list<ArchContentIndexingApp_t>& apps, DBtran* tran);
    // Removes the matching entries of every policy (an id of 0 matches every
    // entry below its level), adding a placeholder to each policy left
    // without entries: 0, or 2 when the start, removal or commit fails.
    int deleteApplications(int clientId, int appTypeId, int instanceId, int backupSetId, int subClientId,
                           DBtran* tran);

private:
    int archGroupId;
    EvEvent log;
};
