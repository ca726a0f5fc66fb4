#pragma once
// The platform's ER application record: the server's disaster-recovery
// subclient (application type 1000), whose data policy is the ER storage
// policy its backups go to. A policy id of 0 or 1 means none.
class ERAppId {
public:
    // The policy the record points at: 0 with policyId, 100 when the server
    // has no disaster-recovery subclient, else the database code.
    static int getERArchiveGroup(unsigned long& policyId, void* context);
    // Points the record at policyId: 0, 100 when the server has no
    // disaster-recovery subclient, else the database code.
    static int setERArchiveGroup(unsigned long policyId, void* context);
};
