#pragma once
// What the ways of making subclients' next backups full share: finding the
// subclients of a policy, looking a subclient up, and which subclients also
// need the mark that turns their next job into a full.
#include "Db/Tbl/APP_Application.h"
#include "catalog/values/BackupTypes.h"
#include "platform/base/LocalDeployment.h"
#include "platform/clients/ApplicationId.h"

class EvDebug;

namespace amhx::jobviews {

// The backup time that the next backups build on.
using archmgr::catalog::values::kReferenceBackupTime;

// Sets subclients to read, outside any transaction, every subclient whose
// data or log policy is archGroupId.
void selectPolicySubclients(APP_Application& subclients, unsigned long archGroupId);

// Looks the subclient up: true when it exists; otherwise logs so and the
// subclient is left alone.
bool lookUpSubclient(EvDebug& log, ApplicationId& app, int appId);

// Whether the subclient's application type is one whose snapshot backups
// also need the convert-next-job-to-full mark.
bool needsConvertMark(ApplicationId& app);

}  // namespace amhx::jobviews
