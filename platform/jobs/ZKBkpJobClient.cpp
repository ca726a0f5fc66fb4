/*
 * Writes the final state of the job chosen by init() into its JMJobInfo row on the local
 * deployment; the reason goes only to the log line, and the update's result is returned even when
 * it failed.
 */
#include "platform/jobs/ZKBkpJobClient.h"

#include "platform/db/DBQuery.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/EvDebug.h"

int ZKBkpJobClient::init(const std::string&, long long jobId, int, int, bool, void*) {
    m_jobId = jobId;
    return 0;
}

int ZKBkpJobClient::complete(int state, int reason, int, int) {
    const int rc = zk::db::execStatement(nullptr, "UPDATE JMJobInfo SET state = ? WHERE jobId = ? AND quadrelId = ?",
                                         {state, m_jobId, ZKManageDBForJM::getDefaultQuadrelID()});
    EvDebug().DebugJob("ZKBkpJobClient::complete", m_jobId, "job ended in state [%d] for reason [%d]: %d", state,
                       reason, rc);
    return rc;
}
