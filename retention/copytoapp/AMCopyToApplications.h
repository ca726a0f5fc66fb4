#pragma once
// The associations of one secondary copy: the clients, application types,
// instances, backup sets, subclients and client groups that the copy is
// limited to (table archCopyToApp). Read them, replace them from a list or an
// XML document, change them one by one, tell whether a new list differs from
// the stored one, and remove a client-side entity from every copy.
//
// The writing operations take an optional transaction: without one they
// start, commit and roll back their own; a caller's transaction is never
// committed or rolled back here. Every status is 0 on success and 2 on a
// database error; the inserts answer 64 when they went through but reported a
// node that the copy's source copy does not take. An object is used by one
// thread at a time: the inserts keep that report in the error code.
#include <list>
#include <string>
#include <vector>

#include "Db/Proc/archCopyToAppInsertXML.h"
#include "Db/Tbl/archCopyToApp.h"
#include "platform/base/ArchBaseError.h"
#include "platform/log/EvDebug.h"

class DBtran;

class AMCopyToApplications : public ArchBaseError {
public:
    explicit AMCopyToApplications(int copyId);

    // The copy's stored associations, in no particular order; rows read before
    // a failure stay in apps.
    int getApplications(std::list<ArchCopyToApp_t>& apps);

    // Replaces the copy's associations with apps, sent in calls of at most 20
    // rows. An entry whose eight association fields are all 0 stands for "no
    // association": it alone is sent, and the entries after it are not read.
    int addApplications(std::list<ArchCopyToApp_t>& apps, DBtran* tran = nullptr);
    // Replaces them with the associations of an XML document. Appends the
    // removed (retCode 2) and added (retCode 3) nodes to changes; clears
    // *changed (when given) when nothing changed.
    int addApplicationsFromXML(std::string xml, bool* changed, std::vector<ArchCopyToAppInsertXML_t>& changes,
                               DBtran* tran = nullptr);

    // Removes an entity from the associations of every copy. An application
    // type or an instance needs a client, and an instance an application type:
    // other combinations answer 2 before any database work.
    int deleteApplications(int clientId, int appTypeId, int instanceId, int backupSetId, int subClientId,
                           DBtran* tran = nullptr);

    // Sets changed when apps differs from the stored list, clears it when it
    // does not, and leaves it alone for an empty apps; 2 when the stored list
    // cannot be read.
    int hasAnythingChanged(std::list<ArchCopyToApp_t> apps, bool& changed);

    // Hands each entry with operation to the modify procedure; sets changed
    // when one changed the associations. 5 when the procedure asks to stop:
    // the remaining entries are not sent and the own transaction is rolled back.
    int modifyAssociations(std::list<ArchCopyToApp_t> apps, int operation, bool& changed, DBtran* tran = nullptr);

private:
    int m_copyId;
    EvDebug m_log;
};
