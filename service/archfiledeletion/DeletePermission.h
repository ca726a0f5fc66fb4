#pragma once
// The check that a deletion request with a login token may delete the archive
// files it lists.
#include <vector>

#include "frame/records/PolicyKeys.h"
#include "platform/log/EvDebug.h"
#include "service/archfiledeletion/DeletionMsgs.h"

namespace amhx::archfiledeletion {

// 0 when the token's user holds the delete-data permission on the request's
// client and instance and every listed archive file was written by a subclient
// of that client and instance. Otherwise the status to reply, its reason
// logged at error level on eventLog: 628 the token does not decipher, 520 its
// record cannot be read, 364 the permission is refused or a file is not
// theirs, 2 a catalogue read failed or the user is unknown. The token itself
// is never logged.
int checkDeletePermission(EvDebug& eventLog, const ZKA_DeleteArchiveFilesForOracleReq_t& req,
                          const std::vector<ArchFileKey_t>& keys);

}  // namespace amhx::archfiledeletion
