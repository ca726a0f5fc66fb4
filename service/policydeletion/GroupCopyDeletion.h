#pragma once
// One run of the procedure that deletes a copy or a whole storage policy, and
// what its row means: shared by the deletion of a copy and of a policy.
#include "Db/Proc/ArchGroupCopyDelete.h"

class EvDebug;
struct DeleteArchGroupCopyRet_t;

namespace amhx::policydeletion {

class GroupCopyDeletion {
public:
    explicit GroupCopyDeletion(DBtran* tran) : m_proc(tran) {}

    // Runs the procedure and fetches its row: 0, or the database code.
    int run(int archGroupId, int archCopyId, int option);
    const char* errorText(int code) { return m_proc.getErrorStr(code); }
    // The result of the fetched row (2 for a database error, else the
    // catalogue's refusal code or 0), with both codes stored in ret and the
    // failure logged under tag for the object named what (id).
    int outcome(EvDebug& log, const char* tag, const char* what, int id, DeleteArchGroupCopyRet_t* ret);

private:
    ArchGroupCopyDelete m_proc;
};

}  // namespace amhx::policydeletion
