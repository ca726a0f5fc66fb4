// Registers an agent (application type) of a client in the agent-name table,
// under the caller's transaction (or none); nothing is committed or rolled
// back here.
#include <memory>
#include <new>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ZKApplicationType.h"
#include "platform/clients/ZKSimDb.h"
#include "platform/log/DebugLevels.h"

namespace {
constexpr const char* kTag = "insertAppTypeIntoAPPUAGNameTable";
constexpr int kNoAgentObjectOrRow = 0x23000672;
constexpr int kAgentExists = 0x230006F7;
constexpr int kNotFound = 100;
}  // namespace

int ArchiveManagerHX::insertAppTypeIntoAPPUAGNameTable(unsigned long clientId, unsigned long appTypeId, DBtran* tran) {
    log().DebugLvl(kTag, kDebugArguments, "Called with params: Apptype:[%lu]", appTypeId);
    std::unique_ptr<ZKApplicationType> type(new (std::nothrow) ZKApplicationType(clientId, appTypeId));
    if (!type) {
        log().Error(kTag, "No memory for ApplicationId object");
        return kNoAgentObjectOrRow;
    }
    if (const int rc = type->lookup(tran); rc != kNotFound) {
        log().Error(kTag,
                    "Already Agent with apptype:[%lu] exists on Client.Error [%d] looking up data. Duplicate Entry in "
                    "DataBase found.",
                    appTypeId, rc);
        return kAgentExists;
    }
    bool written = false;
    if (ZKSimDb::createRowInUAGNameTbl(*type, written, tran) != 0) {
        log().Error(kTag, "Failed to update uagName.");
        return kNoAgentObjectOrRow;
    }
    // The object reads its new row back under the same transaction; what it
    // finds changes nothing here.
    type->lookup(tran);
    return 0;
}
