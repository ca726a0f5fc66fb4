// The host's sweep of the restore keys of finished jobs. The list handed to
// the client daemon holds the rows actually kept, whatever row count the
// procedure reports.
#include <vector>

#include "HistoryDB/Proc/JMGetFinishedJobList.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/db/DBResult.h"

namespace {

constexpr const char* kTag = "forgetEncKeys";
constexpr int kKeysProcessedFlag = 1;        // the history bit the procedure is asked about and that marks a job
constexpr unsigned long long kNoTask = ~0ull;  // a task id that is never a real one

void markKeysProcessed(KeyLog& log, int jobId, int quadrelId) {
    JMJobInfoHistory history(nullptr);
    history.setWhere("jobId = %d AND quadrelId = %d", jobId, quadrelId);
    const int rc = history.rowUpdate("flags = (flags | %d)", kKeysProcessedFlag);
    if (rc != zk::db::DB_OK)
        log.write(kTag, "Warning: Failed to update key cleanup processed flag for jobId [%d] quadrelId [%d]. ErrorCode [%d]",
                  jobId, quadrelId, rc);
}

}  // namespace

void AMEncryption::forgetEncKeys() {
    KeyLog log(0, m_useLocalDebug, m_debug);
    log.write(kTag, "Deleting encryption keys from memory for finished jobs...");
    std::vector<ForgetEncKeyInfo_t> forgotten;
    int rows = 0;
    JMGetFinishedJobList finished(nullptr);
    finished.setValues(kKeysProcessedFlag);
    int state = 0, rc;
    while ((rc = getNextRow(finished, &state, -1, 0)) == zk::db::DB_OK) {
        ++rows;
        const JMGetFinishedJobList_t& row = *finished.getDataPtr();
        if (row.o_jobId == 0) continue;
        const unsigned long long taskId = row.o_rstTaskId > 0 ? static_cast<unsigned long long>(row.o_rstTaskId) : kNoTask;
        forgetRestoreEncKeys(row.o_jobId, taskId);
        markKeysProcessed(log, row.o_jobId, row.o_quadrelId);
        forgotten.push_back({row.o_jobId, row.o_quadrelId, taskId});
        log.write(kTag, "Successfully deleted encryption keys for jobId [%d] quadrelId [%d] from memory", row.o_jobId,
                  row.o_quadrelId);
    }
    if (rc != zk::db::DB_NO_DATA)
        log.write(kTag, "Warning: Failed to read the finished jobs. ErrorCode [%d]: %s", rc, finished.getErrorStr(rc));
    if (!forgotten.empty()) {
        log.write(kTag, "Sending forgetEncKeys request to ZKD...");
        ZKA_ForgetEncKeysReq_t request;
        request.numEntries = static_cast<uint32_t>(forgotten.size());
        request.entries = forgotten.data();
        if (ArMgrClientAPI().forgetEncKeys_ZKD(request) != 0) log.write(kTag, "Unable to send forgetEncKeys request to zkd.");
    }
    log.write(kTag, "Successfully deleted encryption keys for [%d] jobs from memory", rows);
}
