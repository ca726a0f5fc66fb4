#include "frame/GlobalLocks.h"

ZkCriticalSection g_Lock;
ZkCriticalSection streamAllocationLock;
ZkCriticalSection CloudVMArchMgrThreadCountLock;
