// What most units of the catalogue parse (the procedure bodies above all),
// compiled once for the target.
#include "cmake/pch/Std.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
