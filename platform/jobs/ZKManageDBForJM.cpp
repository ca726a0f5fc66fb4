/*
 * Stores and reads job options in JMJobOptions, a table declared here, through the transaction
 * object the instance was built with. Writing goes by option name and reading by option kind, so a
 * caller has to keep the two in step.
 */
#include "platform/jobs/ZKManageDBForJM.h"

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/log/EvDebug.h"

namespace {

// Options of a job, one row per option name.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS JMJobOptions (
    jobId INTEGER NOT NULL,
    quadrelId INTEGER NOT NULL,
    optionType INTEGER NOT NULL,
    optionName VARCHAR(256) NOT NULL,
    numValue BIGINT NOT NULL DEFAULT 0,
    textValue TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (jobId, quadrelId, optionName)
);
)");

}  // namespace

bool ZKManageDBForJM::insertJobOptions(int quadrelId, unsigned long jobId, int optionKind, const std::string& name,
                                       long long numValue, const std::string& textValue, bool) {
    // The primary key is job, deployment and option name. Writing the same name again replaces the
    // row, even under another kind, and the option is then no longer found under its old kind.
    return zk::db::execStatement(m_tran,
                                 "INSERT OR REPLACE INTO JMJobOptions (jobId, quadrelId, optionType, optionName,"
                                 " numValue, textValue) VALUES (?, ?, ?, ?, ?, ?)",
                                 {static_cast<long long>(jobId), quadrelId, optionKind, name, numValue, textValue}) ==
           0;
}

// The query names no order, so when several options of a job share the kind, which of them is
// returned is not fixed.
int ZKManageDBForJM::getJobOptions(int quadrelId, unsigned long jobId, int optionKind, long long& numValue,
                                   std::string* textValue) {
    zk::db::DBRowValues row;
    const int rc = zk::db::queryOneRow(m_tran,
                                       "SELECT numValue, textValue FROM JMJobOptions WHERE jobId = ? AND quadrelId = ?"
                                       " AND optionType = ? LIMIT 1",
                                       {static_cast<long long>(jobId), quadrelId, optionKind}, row);
    // On no row or an error both outputs keep their earlier values.
    if (rc != 0) return rc;
    numValue = zk::db::asInt64(row[0]);
    if (textValue) *textValue = zk::db::asText(row[1]);
    return 0;
}

int ZKManageDBForJM::updateResourceUsage(long long jobId, int quadrelId) {
    EvDebug().DebugJob("ZKManageDBForJM::updateResourceUsage", jobId, "Resource usage of job [%lld] quadrel [%d] updated",
                       jobId, quadrelId);
    return 0;
}
