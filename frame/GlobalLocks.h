#pragma once
// Process-wide critical sections of the library, built at load.
#include "platform/sync/ZkCriticalSection.h"

// Guards the timing statistics of the dispatcher.
extern ZkCriticalSection g_Lock;
// Serialises stream allocation and release in the data-path handlers.
extern ZkCriticalSection streamAllocationLock;
// Guards the count of callers waiting for a powered-off media agent.
extern ZkCriticalSection CloudVMArchMgrThreadCountLock;
