// Writing an application's pipe configuration belongs to the storage-policy
// creation and update operations, which are not built yet: every call fails
// with status 2 and says so.
#include "frame/ArchiveManagerHX.h"

int ArchiveManagerHX::createArchConfig(CreateArchConfigArgs_t*, CreateArchConfigRet_t*) {
    log().Error("AMHX::createArchConfig", "createArchConfig is not built yet: the pipe configuration is not written");
    return 2;
}
