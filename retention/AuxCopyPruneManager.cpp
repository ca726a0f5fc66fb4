/*
 * Passes the class name to the base class on construction.
 */
#include "retention/AuxCopyPruneManager.h"

AuxCopyPruneManager::AuxCopyPruneManager() { setClassName("AuxCopyPruneManager"); }
