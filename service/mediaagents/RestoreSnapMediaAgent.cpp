#include "service/mediaagents/RestoreSnapMediaAgent.h"

#include "Db/Proc/archRestoreMediaAgentForSnap.h"
#include "service/mediaagents/MediaAgentDb.h"

namespace amhx::mediaagents {

int readSnapMediaAgent(unsigned long jobId, int appId, unsigned long archFileId, unsigned long quadrelId,
                       unsigned long copyId, unsigned long destClientId, SnapMediaAgent& choice,
                       std::string& errorText) {
    ArchRestoreMediaAgentForSnap proc(nullptr);
    proc.setIsolationType(kIsolationNoTran);
    proc.setValues(id32(jobId), appId, id32(archFileId), id32(quadrelId), id32(copyId), id32(destClientId));
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != 0) {
        errorText = proc.getErrorStr(rc);
        return rc;
    }
    const ArchRestoreMediaAgentForSnap_t& row = *proc.getDataPtr();
    choice.status = row.o_errorCode;
    choice.mediaAgentId = static_cast<unsigned long>(row.o_MAClientId);
    choice.mediaAgentName = row.o_MAHostName;
    return 0;
}

}  // namespace amhx::mediaagents
