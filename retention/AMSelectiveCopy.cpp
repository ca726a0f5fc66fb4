// The period roll-forward of selective copies is not built yet: it fails
// plainly so that no caller takes stale periods for current ones.
#include "retention/AMSelectiveCopy.h"

#include "platform/log/log_error.h"

namespace {
constexpr int kNotBuilt = 2;
}

int AMSelectiveCopy::updateAllPeriod(long) {
    log_error(__FILE__, __LINE__, "AMSelectiveCopy::updateAllPeriod is not built yet");
    return kNotBuilt;
}
