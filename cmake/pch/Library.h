// What most units of the service, frame, retention, key and chunk-handler
// code parse, compiled once per target.
#include "catalog/access/CatalogReads.h"
#include "cmake/pch/Std.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"
