#pragma once
// The copies that a chunk-handler job reads from, with their properties, as
// the copy-properties procedures of the handlers answer. A job for one copy
// gets that copy; a job for the policy (copy 0) gets every active copy of
// it, the primary included. When the job cannot run, the answer is one row
// whose errorCode says why: 1 the job's copy is inactive; 2 the job's copy no
// longer exists (or belongs to another policy); 3 it is the policy's default
// snapshot copy; 4 the policy has no active copy (or the code the procedure
// names). Codes 5 and 6 are never given.
#include <cstddef>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::copyproperties {

// The policy's name and default snapshot copy; ?1 the policy.
constexpr const char* kPolicySql = "SELECT name, defaultSnapCopy FROM archGroup WHERE id = ?";

// The start and the end of the statement of a procedure's copies, around its
// own columns after copyName: its rows are the policy's copies (?1 the job's
// copy, 0 for every one, ?2 the policy) in the output's columns, errorCode,
// id, policyName, copyName first, isActive last. srcCopyId names the primary
// for a copy without a source copy.
#define COPY_PROPERTIES_SELECT                                                   \
    "SELECT 0, C.id, G.name, C.name, C.archGroupId,"                            \
    " CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END,"
#define COPY_PROPERTIES_FROM                                  \
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId" \
    " WHERE C.archGroupId = ?2 AND (?1 = 0 OR C.id = ?1) ORDER BY C.id"

// Where a procedure takes the storage policy and the job's copy (0: every
// copy) among its inputs, and the errorCode it gives when none of the
// policy's copies is active. By default: job (not read), policy, copy; 4.
struct CopyPropertiesCall {
    size_t policyInput = 1;
    size_t copyInput = 2;
    long long noActiveCopy = 4;
};

// copiesSql is such a statement of the copies.
int yieldCopyProperties(zk::db::ProcCall& call, const char* copiesSql, size_t columnCount,
                        const CopyPropertiesCall& shape = {});

}  // namespace archmgr::catalog::copyproperties
