#pragma once
// Whole catalogue rows of one policy, copy, archive file or archive-file copy
// by key, on the caller's transaction (or none). Each gives 0 with the row in
// the caller's record, or 2 when it cannot be read (logged; the record
// untouched). Policy and copy rows come without their description, a policy
// row also without its media password.
#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"

class DBtran;
class EvDebug;

namespace amhx {

int readPolicyRow(EvDebug& log, int archGroupId, ArchGroup_t& policy, DBtran* tran);
int readCopyRow(EvDebug& log, int copyId, ArchGroupCopy_t& copy, DBtran* tran);
int readArchFileRow(EvDebug& log, int archFileId, int quadrelId, ArchFile_t& archFile, DBtran* tran);
int readArchFileCopyRow(EvDebug& log, int archFileId, int archCopyId, int quadrelId, ArchFileCopy_t& archFileCopy,
                        DBtran* tran);

}  // namespace amhx
