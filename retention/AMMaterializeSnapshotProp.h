#pragma once
// The snapshot backup-copy property of one storage policy: when and how the
// policy's snapshots are copied to its backup copy. Writes run on the caller's
// transaction when one is given, else on one of the object's own.
#include "Db/Tbl/archMaterializeSnapshotProp.h"

class DBtran;
class EvDebug;

class AMMaterializeSnapshotProp {
public:
    AMMaterializeSnapshotProp(int archGroupId, DBtran* tran, EvDebug& log);

    // Replaces the whole record; the policy id stays the object's.
    void setProp(const ArchMaterializeSnapshotProp_t* prop);
    // Inserts the property: 0; -1 when it fails the check (a policy id below 1
    // or no period); 2 a database error or a failed own commit.
    int createProp();
    // Reads the property of the policy (archGroupId above 0, else the
    // object's): 0 when found or missing, 2 for a bad id or a database error.
    // Not built yet: 2 (docs/unbuilt.md).
    int lookupProp(int archGroupId);
    // The property as looked up or set: the status when it is not 0 (out
    // untouched), else 0 with the record copied into out.
    int getProp(ArchMaterializeSnapshotProp_t& out) const;

private:
    ArchMaterializeSnapshotProp_t m_prop;
    DBtran* m_tran;
    EvDebug& m_log;
    int m_status = -1;  // -1 not looked up, 0 present
};
