#pragma once
// Period boundaries are kept in 64 bits but pass as signed 32-bit seconds
// through the catalogue's cursors, the stepping procedures' results and the
// "%d" of where and set texts; log lines show them as "%lu".
#include "platform/db/ZKDBDataType.h"

inline int seconds32(long long t) { return zkcast::d(static_cast<long>(t)); }
inline unsigned long logSeconds(long long t) { return static_cast<unsigned long>(t); }
