/*
 * Runs the catalogue's deletion procedure and turns its single row into a result code. The row
 * stays in m_proc between the two calls, so outcome has a meaning only after run has returned 0.
 */
#include "service/policydeletion/GroupCopyDeletion.h"

#include "frame/records/Status.h"
#include "platform/log/EvDebug.h"
#include "service/policydeletion/DeletionRecords.h"

namespace amhx::policydeletion {

int GroupCopyDeletion::run(int archGroupId, int archCopyId, int option) {
    m_proc.setValues(archGroupId, archCopyId, option, 0);
    return getOneRow(m_proc, false, -1, 0);
}

int GroupCopyDeletion::outcome(EvDebug& log, const char* tag, const char* what, int id,
                               DeleteArchGroupCopyRet_t* ret) {
    const ArchGroupCopyDelete_t& row = *m_proc.getDataPtr();
    ret->amErrorCode = row.amErrorCode;
    ret->dbErrorCode = row.dbErrorCode;
    // A database error outranks a refusal: with both codes set the result is 2, and the refusal
    // code is found only in ret.
    if (row.dbErrorCode != 0) {
        log.Debug(tag, "%s, Database error [%d] for %s [%d]: %s", row.errorString, row.dbErrorCode, what, id,
                  m_proc.getErrorStr(row.dbErrorCode));
        return kStatusFailed;
    }
    if (row.amErrorCode != 0)
        log.Debug(tag, "%s, ArMgr error code [%d] for %s [%d]", row.errorString, row.amErrorCode, what, id);
    return row.amErrorCode;
}

}  // namespace amhx::policydeletion
