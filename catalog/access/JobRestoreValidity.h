#pragma once
// Whether a job still has data that a restore can read: one read of the job's
// data statistics on a copy, or on any copy, outside any transaction.

namespace amhx {

// valid: whether a copied row of the job is on the copy (any copy for copyId 0)
// and, unless includeDisabled, none of its disabled bits keeps it from a
// restore. 0 (also when valid is false), or the database code of the read
// (valid then stays true).
int isJobValidForRestore(int jobId, int quadrelId, int copyId, bool& valid, bool includeDisabled);

}  // namespace amhx
