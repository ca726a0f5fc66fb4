// Body of the procedure AppGetFSAppTypeByClientId: the file-system agent type
// of a client follows its operating-system family (Windows or Unix). A client
// of any other family gets none: the call fails with 4. The licence type is
// not kept in the catalogue and is always 0; the inputs after the client are
// not read.
#include "catalog/values/FSAppTypeAnswers.h"
#include "platform/clients/ZKApplicationType.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kFamilySql =
    "SELECT o.osFamily FROM APP_Client c JOIN simOperatingSystem o ON o.id = c.simOperatingSystemId WHERE c.id = ?";
using archmgr::catalog::values::kNotSupported;
constexpr long long kWindows = 1, kUnix = 2;

int fsAppTypeBody(ProcCall& call) {
    DBRowValues row;
    if (int rc = call.queryOne(kFamilySql, {call.input(0)}, row); rc != DB_OK) return rc;
    const long long family = asInt64(row[0]);
    if (family != kWindows && family != kUnix) {
        call.setError("no file-system agent for the client's operating system");
        return kNotSupported;
    }
    const auto type = static_cast<long long>(family == kWindows ? ZK_WINDOWS_FS_APP_TYPE : ZK_UNIX_FS_APP_TYPE);
    call.yield({type, 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("AppGetFSAppTypeByClientId", &fsAppTypeBody, {kFamilySql});

}  // namespace
}  // namespace archmgr::catalog
