#pragma once
// Exported under this plain name for callers outside the library: marks the
// jobs to be copied on every secondary copy that takes jobs from the copy
// table (AuxCopyPruneManager::updateToBeCopiedJobs): 0 or -1.
extern "C" int CupdateToBeCopiedJobs();
