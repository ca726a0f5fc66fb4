/*
 * Constructs the manager by giving its base class the class name.
 */
#include "retention/prune/AuxCopyPruneManager.h"

AuxCopyPruneManager::AuxCopyPruneManager() { setClassName("AuxCopyPruneManager"); }
